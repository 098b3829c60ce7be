// One level of a descent toward a key: the side it takes at a record, the
// child on that side, and what the descent keeps of the step, all chosen
// without a branch.
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

#include "../order.hpp"
#include "inline.hpp"
#include "select.hpp"

namespace joinery::detail {

// Integer keys under the default order, probed with keys of their own type:
// the comparison is one instruction.
template <class Compare, class Probe, class Key>
concept integer_order = std::is_same_v<Compare, std::compare_three_way> && std::is_same_v<Probe, Key> &&
    std::is_integral_v<Key> && !std::is_same_v<Key, bool>;

// What one level of a descent gives: the record it goes to next, and the
// step's mark, the record it left with 1 in its lowest bit when it went
// right (a record is aligned to more than a byte).
template <class Record>
struct descent_step {
  const Record* next;
  std::uintptr_t mark;
};

#if defined(__GNUC__) && defined(__x86_64__)
inline constexpr bool steers_by_flags = true;

// The flags of one comparison of `key` with `at` make every choice of the
// step: `next` becomes the right child when `key` is above `at` (with
// `OrEqual`, not below it), else the left one; `kept` becomes `here` when
// the step goes left; `mark` is `r`, plus 1 when the step goes right. The
// descent waits at every level for `next`, which so waits for a compare
// and a move alone, not for a bool to be made from the flags and tested.
// (Without `Marked`, no mark is made.)
#define JOINERY_STEER(onwards, back)                                                         \
  if constexpr (Marked) {                                                                    \
    asm("lea 1(%[r]), %[mark]\n\t"                                                           \
        "cmp %[at], %[key]\n\t"                                                              \
        "cmov" onwards                                                                       \
        " %[right], %[next]\n\t"                                                             \
        "cmov" back                                                                          \
        " %[here], %[kept]\n\t"                                                              \
        "cmov" back " %[r], %[mark]"                                                         \
        : [next] "+r"(next), [kept] "+r"(kept), [mark] "=&r"(mark)                           \
        : [r] "r"(r), [at] "m"(r->key), [key] "r"(key), [right] "r"(right), [here] "r"(here) \
        : "cc");                                                                             \
  } else {                                                                                   \
    asm("cmp %[at], %[key]\n\t"                                                              \
        "cmov" onwards                                                                       \
        " %[right], %[next]\n\t"                                                             \
        "cmov" back " %[here], %[kept]"                                                      \
        : [next] "+r"(next), [kept] "+r"(kept)                                               \
        : [at] "m"(r->key), [key] "r"(key), [right] "r"(right), [here] "r"(here)             \
        : "cc");                                                                             \
  }

template <bool OrEqual, bool Marked, class Int, class Record, class Place>
JOINERY_ALWAYS_INLINE descent_step<Record> steer_by_flags(Int key, const Record* r, Place*& kept,
                                                          Place* here) noexcept {
  const Record* next = r->left.get();
  const Record* const right = r->right.get();
  std::uintptr_t mark = 0;
  if constexpr (std::is_signed_v<Int> && OrEqual) {
    JOINERY_STEER("ge", "l")
  } else if constexpr (std::is_signed_v<Int>) {
    JOINERY_STEER("g", "le")
  } else if constexpr (OrEqual) {
    JOINERY_STEER("ae", "b")
  } else {
    JOINERY_STEER("a", "be")
  }
  return {next, mark};
}
#undef JOINERY_STEER
#else
inline constexpr bool steers_by_flags = false;

template <bool OrEqual, bool Marked, class Int, class Record, class Place>
descent_step<Record> steer_by_flags(Int, const Record*, Place*&, Place*) noexcept {
  return {};
}
#endif

// One level at record `r` of a descent toward `key`, which goes right when
// `key` is above r's key, or, with `OrEqual`, not below it: the step, and
// `kept` moved to `here` when it goes left; with `Marked`, the step's mark.
// The given key is compared first.
template <class Compare, bool OrEqual, bool Marked, class Probe, class Record, class Place>
[[nodiscard]] JOINERY_ALWAYS_INLINE descent_step<Record> steer(const Probe& key, const Record* r, Place*& kept,
                                                               Place* here) {
  using key_type = std::remove_cvref_t<decltype(r->key)>;
  if constexpr (steers_by_flags && integer_order<Compare, Probe, key_type>) {
    return steer_by_flags<OrEqual, Marked, key_type>(key, r, kept, here);
  } else {
    const bool onwards = OrEqual ? !order<Compare>::less(key, r->key) : order<Compare>::greater(key, r->key);
    kept = select(onwards, kept, here);
    return {select(onwards, r->right.get(), r->left.get()),
            reinterpret_cast<std::uintptr_t>(r) | static_cast<std::uintptr_t>(onwards)};
  }
}

}  // namespace joinery::detail
