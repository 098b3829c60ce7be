// Left and right as a parameter, so that an algorithm and its mirror image
// are written once.
#pragma once

#include "inline.hpp"

namespace joinery::detail {

enum class side : bool { left, right };

[[nodiscard]] constexpr side opposite(side s) noexcept { return s == side::left ? side::right : side::left; }

// The child of a record on side `S`.
template <side S, class Record>
[[nodiscard]] JOINERY_ALWAYS_INLINE const auto& child(const Record& r) noexcept {
  if constexpr (S == side::left) {
    return r.left;
  } else {
    return r.right;
  }
}

// Of the two subtrees of a node's parts, the one on side `S`.
template <side S, class Parts>
[[nodiscard]] JOINERY_ALWAYS_INLINE auto& part(Parts& p) noexcept {
  if constexpr (S == side::left) {
    return p.left;
  } else {
    return p.right;
  }
}

}  // namespace joinery::detail
