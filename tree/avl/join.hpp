/// \file
/// The AVL join: the heights that AVL records keep, the rotations, the
/// one-sided joins and `join_avl` (Adelson-Velsky and Landis's trees, joined
/// as Blelloch, Ferizovic and Sun, "Just Join for Parallel Ordered Sets",
/// 2016, join them). They work on the trees of the AVL scheme (avl.hpp) and
/// of any scheme whose records keep an AVL `height`.
///
/// A join rebuilds only the records along the spine it descends (plus those
/// of its rotations there) and shares everything else with its inputs, so
/// its cost grows with the height difference of its inputs, not with their
/// sizes. None of these functions compares keys: they trust the caller's
/// order. They throw only what the storage throws (`std::bad_alloc`) and,
/// on trees whose shape they cannot handle, `Failure`.
#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/inline.hpp"
#include "../detail/prefetch.hpp"
#include "../detail/raise.hpp"
#include "../detail/side.hpp"
#include "../node.hpp"

namespace joinery {

namespace detail {

// Trees whose records keep an AVL height: those of the AVL scheme, and of a
// scheme that adds to what AVL records keep.
template <class Tree>
concept avl_tree = requires(const typename Tree::record& r) {
  { r.height } -> std::convertible_to<std::ptrdiff_t>;
};

}  // namespace detail

/// The height of an AVL tree: 0 when empty, else the height stored in its
/// root (the number of nodes on its longest downward path). O(1). (Trees of
/// the other schemes keep no height: `measured_height` counts one.)
template <class Key, class Compare, class Storage, class Balance>
requires detail::avl_tree<tree<Key, Compare, Storage, Balance>>
[[nodiscard]] std::ptrdiff_t height(const tree<Key, Compare, Storage, Balance>& t) noexcept {
  return t ? t->height : 0;
}

/// The left rotation: (l, k, (rl, rk, rr)) becomes ((l, k, rl), rk, rr).
/// Two new records; `l`, `rl` and `rr` are shared with `t`. O(1). Throws
/// `Failure("rotate_left")` when `t` or its right subtree is empty.
template <class Key, class Compare, class Storage, class Balance>
requires detail::avl_tree<tree<Key, Compare, Storage, Balance>>
[[nodiscard]] tree<Key, Compare, Storage, Balance> rotate_left(const tree<Key, Compare, Storage, Balance>& t) {
  if (!t || !t->right) detail::raise_failure("rotate_left");
  const auto& r = t->right;
  return node(node(t->left, t->key, r->left), r->key, r->right);
}

/// The right rotation: ((ll, lk, lr), k, r) becomes (ll, lk, (lr, k, r)).
/// Two new records; `ll`, `lr` and `r` are shared with `t`. O(1). Throws
/// `Failure("rotate_right")` when `t` or its left subtree is empty.
template <class Key, class Compare, class Storage, class Balance>
requires detail::avl_tree<tree<Key, Compare, Storage, Balance>>
[[nodiscard]] tree<Key, Compare, Storage, Balance> rotate_right(const tree<Key, Compare, Storage, Balance>& t) {
  if (!t || !t->left) detail::raise_failure("rotate_right");
  const auto& l = t->left;
  return node(l->left, l->key, node(l->right, t->key, t->right));
}

namespace detail {

// The rotation that lifts the child on side `S` of the root.
template <side S, class Tree>
[[nodiscard]] Tree rotate_lifting(const Tree& t) {
  if constexpr (S == side::left) {
    return rotate_right(t);
  } else {
    return rotate_left(t);
  }
}

// The one-sided AVL join, written once for both sides: `tall`, on side
// `Tall` of the key, is at least 2 taller than `low`, on the other side. It
// walks down the spine of `tall` that faces `low` to the first subtree at
// most one taller than `low`, hangs `low` there under the key, and repairs
// balance on the way back up. The spine is kept in a stack rather than in
// nested calls, and the records of it that the join alone holds are taken
// apart, not copied (handover.hpp).
template <side Tall, class Tree>
[[nodiscard]] Tree join_avl_one_sided(Tree tall, taken_key<Tree>&& key, Tree low) {
  constexpr side inward = opposite(Tall);
  using record = typename Tree::record;

  // Down the inward spine while it is more than one taller than `low`; an
  // empty tree on the way means the heights were not those that `node`
  // makes.
  owned_path<Tree> spine(std::move(tall));
  const record* at = spine.root();
  for (;;) {
    if (at == nullptr) raise_failure("impossible");
    // The outer child is read again on the way back up; ask for it now.
    prefetch_record(child<Tall>(*at).get());
    if (height(child<inward>(*at)) <= height(low) + 1) break;
    spine.push(at, inward == side::left);
    at = child<inward>(*at).get();
  }
  spine.stop(at);
  spine.take_apart();

  // At the bottom, (outer, k0, inner): t1 = node(inner, key, low) goes
  // beside `outer`, directly when that is balanced, else through a double
  // rotation. The rotations are made in one step, each as the node it
  // would give, so that no record is built only to be taken apart at once.
  auto bottom = spine.take_bottom();
  Tree& outer = part<Tall>(bottom);
  Tree& inner = part<inward>(bottom);
  const std::ptrdiff_t joined_height = 1 + (height(inner) > height(low) ? height(inner) : height(low));
  Tree result;
  if (joined_height <= height(outer) + 1) {
    result = node_with<Tall>(std::move(outer), std::move(bottom.key),
                             node_with<Tall>(std::move(inner), std::move(key), std::move(low)));
  } else if (inner) {
    // rotate outward (node(outer, k0, rotate inward (t1)))
    auto lifted = take_apart(std::move(inner));
    result = node_with<Tall>(node_with<Tall>(std::move(outer), std::move(bottom.key), std::move(part<Tall>(lifted))),
                             std::move(lifted.key),
                             node_with<Tall>(std::move(part<inward>(lifted)), std::move(key), std::move(low)));
  } else {
    // Heights made by `node` never lead here; should they, this fails as
    // the inward rotation would.
    result = rotate_lifting<Tall>(node_with<Tall>(std::move(inner), std::move(key), std::move(low)));
  }

  // Back up the spine: each record passed takes the result beside its outer
  // child, with a single rotation where that would be out of balance.
  while (!spine.empty()) {
    auto up = spine.pop();
    Tree& beside = up.other;
    if (height(result) <= height(beside) + 1) {
      result = node_with<Tall>(std::move(beside), std::move(up.key), std::move(result));
    } else {
      // rotate outward (node(beside, up.key, result))
      auto lifted = take_apart(std::move(result));
      result = node_with<Tall>(node_with<Tall>(std::move(beside), std::move(up.key), std::move(part<Tall>(lifted))),
                               std::move(lifted.key), std::move(part<inward>(lifted)));
    }
  }
  return result;
}

}  // namespace detail

/// The AVL join for a `left` at least 2 taller than `right`: down the
/// right spine of `left` to the first subtree at most one taller than
/// `right`, `right` hung there under `key`, and balance repaired by
/// rotations on the way back up. O(height(left) - height(right) + 1); the
/// left subtrees of the spine and all of `right` are shared. Throws
/// `Failure` on stored heights that `node` would not have made.
template <class Key, class Compare, class Storage, class Balance, class Given = Key>
requires detail::avl_tree<tree<Key, Compare, Storage, Balance>> && std::constructible_from<Key, Given>
[[nodiscard]] tree<Key, Compare, Storage, Balance> join_avl_right(tree<Key, Compare, Storage, Balance> left,
                                                                  Given&& key,
                                                                  tree<Key, Compare, Storage, Balance> right) {
  using tree_type = tree<Key, Compare, Storage, Balance>;
  auto&& kept = detail::join_key<tree_type>(std::forward<Given>(key));
  return detail::join_avl_one_sided<detail::side::left>(
      std::move(left), static_cast<detail::taken_key<tree_type>&&>(kept), std::move(right));
}

/// The mirror of `join_avl_right`: a `right` at least 2 taller than
/// `left`, down the left spine of `right`.
template <class Key, class Compare, class Storage, class Balance, class Given = Key>
requires detail::avl_tree<tree<Key, Compare, Storage, Balance>> && std::constructible_from<Key, Given>
[[nodiscard]] tree<Key, Compare, Storage, Balance> join_avl_left(tree<Key, Compare, Storage, Balance> left, Given&& key,
                                                                 tree<Key, Compare, Storage, Balance> right) {
  using tree_type = tree<Key, Compare, Storage, Balance>;
  auto&& kept = detail::join_key<tree_type>(std::forward<Given>(key));
  return detail::join_avl_one_sided<detail::side::right>(
      std::move(right), static_cast<detail::taken_key<tree_type>&&>(kept), std::move(left));
}

/// The type of `join_avl`: a function object, so that the AVL join can be
/// handed to the generic operations, as in `add_gen(join_avl, k, t)`.
///
/// \headerfile join.hpp <joinery/set.hpp>
struct join_avl_fn {
  /// The AVL join: the caller guarantees every key of `left` < `key` <
  /// every key of `right`; the result holds them all, in that order, and is
  /// balanced when both inputs are. Heights that differ by at most 1 are
  /// joined by a plain `node(left, key, right)`; otherwise the shorter tree
  /// is hung on the facing spine of the taller, as `join_avl_right` and
  /// `join_avl_left` do. O(|height(left) - height(right)| + 1), and the inputs
  /// are shared but for the spine descended; inputs moved in have their
  /// records on that spine taken apart when they alone hold them. The key
  /// is taken as `node` takes it.
  template <class Key, class Compare, class Storage, class Balance, class Given = Key>
  requires detail::avl_tree<tree<Key, Compare, Storage, Balance>> &&
      (std::constructible_from<Key, Given> || detail::is_shell_of<Given, tree<Key, Compare, Storage, Balance>>)
          [[nodiscard]] JOINERY_ALWAYS_INLINE tree<Key, Compare, Storage, Balance>
          operator()(tree<Key, Compare, Storage, Balance> left, Given&& key,
                     tree<Key, Compare, Storage, Balance> right) const {
    using tree_type = tree<Key, Compare, Storage, Balance>;
    using taken = detail::taken_key<tree_type>;
    auto&& kept = detail::join_key<tree_type>(std::forward<Given>(key));
    // The one-sided joins directly, not through join_avl_right and
    // join_avl_left: a handle passed on by value once more is one more move.
    if (height(left) > height(right) + 1) {
      return detail::join_avl_one_sided<detail::side::left>(std::move(left), static_cast<taken&&>(kept),
                                                            std::move(right));
    }
    if (height(right) > height(left) + 1) {
      return detail::join_avl_one_sided<detail::side::right>(std::move(right), static_cast<taken&&>(kept),
                                                             std::move(left));
    }
    return detail::make_node<tree_type>(std::move(left), static_cast<taken&&>(kept), std::move(right));
  }
};

/// \cond
template <>
inline constexpr bool detail::takes_shells<join_avl_fn> = true;
/// \endcond
/// The AVL join (`join_avl_fn::operator()`), the join that the set
/// operations are given.
inline constexpr join_avl_fn join_avl{};

}  // namespace joinery
