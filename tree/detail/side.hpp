// Left and right as a parameter, so that an algorithm and its mirror image
// are written once.
#pragma once

#include <type_traits>
#include <utility>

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

// The node with `here` on side `S` of the key and `there` on the other:
// node(here, key, there) for the left side, node(there, key, here) for the
// right, with the choice of a scheme that makes one (a colour).
// The parts go straight into the record (make_node).
template <side S, class Here, class Key, class There, class... Choice>
[[nodiscard]] JOINERY_ALWAYS_INLINE std::decay_t<Here> node_with(Here&& here, Key&& key, There&& there,
                                                                 const Choice&... choice) {
  using tree_type = std::decay_t<Here>;
  if constexpr (S == side::left) {
    return make_node<tree_type>(std::forward<Here>(here), std::forward<Key>(key), std::forward<There>(there),
                                choice...);
  } else {
    return make_node<tree_type>(std::forward<There>(there), std::forward<Key>(key), std::forward<Here>(here),
                                choice...);
  }
}

}  // namespace joinery::detail
