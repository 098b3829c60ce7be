// What every fuzz target shares: the reader that turns the fuzzer's bytes
// into choices, and the one way a target reports a fault, by aborting with
// a line that says what went wrong, so that libFuzzer keeps the input and
// the replay of the corpus fails on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

namespace joinery::fuzzing {

[[noreturn]] inline void fault(const std::string& what) {
  std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void require(bool holds, const std::string& what) {
  if (!holds) fault(what);
}

// With JOINERY_FUZZ_TRACE set, a target says what each step does, so that
// a failing input can be read.
inline bool tracing() {
  static const bool on = std::getenv("JOINERY_FUZZ_TRACE") != nullptr;
  return on;
}
inline void trace(const std::string& line) {
  if (tracing()) std::fprintf(stderr, "%s\n", line.c_str());
}

// The input, read from the front; once it is spent every read gives 0, so
// that any input, however short, is a whole run.
class input {
 public:
  input(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

  [[nodiscard]] bool spent() const noexcept { return at_ >= size_; }
  [[nodiscard]] std::size_t left() const noexcept { return spent() ? 0 : size_ - at_; }

  [[nodiscard]] std::uint8_t byte() noexcept { return spent() ? 0 : data_[at_++]; }
  [[nodiscard]] bool flag() noexcept { return (byte() & 1) != 0; }

  // A number in [0, bound) for a bound of at most 2^16.
  [[nodiscard]] std::size_t below(std::size_t bound) noexcept {
    if (bound <= 1) return 0;
    std::size_t v = byte();
    if (bound > 256) v = v << 8 | byte();
    return v % bound;
  }
  // A number in [low, high], from as many bytes as the span needs.
  template <class Int>
  [[nodiscard]] Int between(Int low, Int high) noexcept {
    static_assert(std::is_integral_v<Int>);
    const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    std::uint64_t v = 0;
    for (std::uint64_t reach = span; reach != 0; reach >>= 8) v = v << 8 | byte();
    if (span != UINT64_MAX) v %= span + 1;
    return static_cast<Int>(static_cast<std::uint64_t>(low) + v);
  }
  // Up to `longest` bytes, as text: a length byte, then the bytes.
  [[nodiscard]] std::string_view text(std::size_t longest) noexcept {
    const std::size_t n = below(longest + 1);
    const std::size_t taken = n < left() ? n : left();
    const std::string_view t(reinterpret_cast<const char*>(data_ + at_), taken);
    at_ += taken;
    return t;
  }
  // All that is left.
  [[nodiscard]] std::string_view rest() noexcept {
    const std::string_view t(reinterpret_cast<const char*>(data_ + at_), left());
    at_ = size_;
    return t;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace joinery::fuzzing
