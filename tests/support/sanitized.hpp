// Whether the tests run under AddressSanitizer or ThreadSanitizer, so that
// a test decides before its work what to do there: skip, where what it
// measures means nothing (the memory the pool keeps, which records bypass
// under AddressSanitizer), or repeat the same work over fewer sizes, where
// each step costs ten to thirty times as much and the steps left still take
// every path.
#pragma once

namespace joinery::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

// `full` in a plain build, `reduced` under a sanitizer.
template <class Count>
constexpr Count unless_sanitized(Count full, Count reduced) {
  return sanitized ? reduced : full;
}

}  // namespace joinery::testing
