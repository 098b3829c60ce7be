/// \file
/// The generic primitives every update rests on: `split`, `split_at_gen`,
/// `remove_max_elt` and `merge`, and the single-key updates `add_gen` and
/// `remove_gen` built from them.
///
/// Each takes the balancing scheme's join as its first argument and builds
/// trees only through it; none reads a height or makes a record itself. The
/// join is any function object called as `join(left, key, right)` with
/// every key of `left` below `key` and `key` below every key of `right`,
/// returning a tree of all of them in that order (the join of a balancing
/// scheme: the AVL join, avl/join.hpp, for AVL trees). They follow one search
/// path (or one spine), make one join per record passed, deepest first, and
/// share every subtree off that path with the input: with a scheme's join
/// on a balanced tree, O(log n) in all. Paths are kept in a stack, not in
/// nested calls, so unbalanced trees of any depth are accepted. The tree
/// must be ordered by its `Compare` (as every tree not made out of order
/// with `node` is); the functions searching by key trust that order.
///
/// Each operation has two forms. Given a tree as it is (an lvalue), it
/// copies the records it rebuilds and leaves the tree as it was. Given a
/// tree handed over (moved in), it takes apart the records on its path that
/// the tree alone holds instead of copying them; the results are the same.
/// A tree handed over is consumed: should the update fail partway, it may
/// be left empty (`add_gen` and `remove_gen` take it over only once all that
/// may fail before anything is taken apart is done, but for copies of
/// records that it shares). The tree is moved from only once every argument is bound,
/// so a key may be read from the very tree handed over, as in
/// `remove_gen(join, t->key, std::move(t))`. Failures of the join, of the
/// comparison and of the storage (`std::bad_alloc`) pass through.
#pragma once

#include <compare>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "detail/handover.hpp"
#include "detail/raise.hpp"
#include "detail/search_path.hpp"
#include "node.hpp"

namespace joinery {

/// What `split` gives: the keys below the split key, whether it was
/// present, the keys above it. The key itself, when present, is in neither
/// half. Destructures as `auto [left, found, right] = split(...)`.
///
/// \headerfile split.hpp <joinery/set.hpp>
template <class Key, class Compare = std::compare_three_way, class Storage = pooled, class Balance = avl>
struct split_result {
  tree<Key, Compare, Storage, Balance> left;   ///< The keys below the split key.
  bool found = false;                          ///< Whether the split key was in the tree.
  tree<Key, Compare, Storage, Balance> right;  ///< The keys above the split key.
};

/// What `remove_max_elt` gives: a tree without its greatest key, and that
/// key. Destructures as `auto [rest, max] = remove_max_elt(...)`.
///
/// \headerfile split.hpp <joinery/set.hpp>
template <class Key, class Compare = std::compare_three_way, class Storage = pooled, class Balance = avl>
struct max_result {
  tree<Key, Compare, Storage, Balance> rest;  ///< The tree without its greatest key.
  Key max;                                    ///< The greatest key.
};

namespace detail {

template <class Tree>
using split_of = split_result<typename Tree::key_type, typename Tree::key_order, typename Tree::storage_type,
                              typename Tree::balance_type>;

// The rebuilding of a split whose descent `path` has made.
template <class Join, class Tree>
[[nodiscard]] split_of<Tree> halves(Join& join, search_path<Tree>& path) {
  split_of<Tree> result;
  path.take_apart();
  // At the node holding the key, its own subtrees start the two halves,
  // shared as they are; its key is dropped.
  if (path.found()) {
    auto [left, right] = path.take_bottom_children();
    result.left = std::move(left);
    result.found = true;
    result.right = std::move(right);
  }
  // Back up the path, deepest first: a node left behind on its right joins
  // its key and right subtree to the greater half; one left behind on its
  // left joins its left subtree and key to the lesser half.
  while (!path.empty()) {
    auto up = path.pop();
    if (up.went_left) {
      result.right = join(std::move(result.right), for_join<Join, Tree>(std::move(up.key)), std::move(up.other));
    } else {
      result.left = join(std::move(up.other), for_join<Join, Tree>(std::move(up.key)), std::move(result.left));
    }
  }
  return result;
}

template <class Join, class Tree>
[[nodiscard]] split_of<Tree> split_tree(Join& join, Tree t, const typename Tree::key_type& key) {
  search_path<Tree> path(std::move(t), key);
  return halves(join, path);
}

// remove_max_elt with the greatest key as the update holds it (shell.hpp),
// for a caller that joins it back at once.
template <class Tree>
struct taken_max {
  Tree rest;
  taken_key<Tree> max;
};

template <class Join, class Tree>
[[nodiscard]] taken_max<Tree> remove_max_taken(Join& join, Tree t) {
  if (!t) detail::raise_failure("arbre vide");
  // Down the right spine to the node with no right subtree: its left
  // subtree is the rest of the bottom and its key the greatest.
  owned_path<Tree> spine(std::move(t));
  descend_to_greatest(spine);
  auto [rest, max, none] = spine.take_bottom();
  // Back up the spine, each node passed joined over the rest.
  while (!spine.empty()) {
    auto up = spine.pop();
    rest = join(std::move(up.other), for_join<Join, Tree>(std::move(up.key)), std::move(rest));
  }
  return {std::move(rest), std::move(max)};
}

template <class Join, class Tree>
[[nodiscard]] auto remove_max_of(Join& join, Tree t) {
  auto [rest, max] = remove_max_taken(join, std::move(t));
  return max_result<typename Tree::key_type, typename Tree::key_order, typename Tree::storage_type,
                    typename Tree::balance_type>{std::move(rest), released(std::move(max))};
}

// merge, the greatest key of `left` handed to the join as it was taken.
template <class Join, class Tree>
[[nodiscard]] Tree merge_trees(Join& join, Tree left, Tree right) {
  if (!left) return right;
  auto [rest, max] = remove_max_taken(join, std::move(left));
  return join(std::move(rest), for_join<Join, Tree>(std::move(max)), std::move(right));
}

}  // namespace detail

/// The keys of `t` below `key`, whether `key` is in `t`, and the keys above
/// it. Down the search path of `key`, then back up it joining each record
/// passed to the half it belongs to: one join per record on the path,
/// O(log n) with a scheme's join. The subtrees hanging off the path are shared
/// with `t`, and the halves have the shapes those joins make. `t` is left as it was.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] split_result<Key, Compare, Storage, Balance> split(Join&& join,
                                                                 const tree<Key, Compare, Storage, Balance>& t,
                                                                 const std::type_identity_t<Key>& key) {
  return detail::split_tree(join, t, key);
}
/// The same, on a tree handed over: its records that it alone holds are
/// taken apart instead of copied, and it is consumed.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] split_result<Key, Compare, Storage, Balance> split(Join&& join, tree<Key, Compare, Storage, Balance>&& t,
                                                                 const std::type_identity_t<Key>& key) {
  return detail::split_tree(join, std::move(t), key);
}

namespace detail {

// Steers a descent to the gap before the key with `i` keys below it: a
// split there is a split by position. It never stops on a record.
struct before_position {
  std::size_t i;
  template <class Record>
  int operator()(const Record& r) noexcept {
    const std::size_t below = r.left.size();
    if (i <= below) return -1;
    i -= below + 1;
    return 1;
  }
};

template <class Join, class Tree>
[[nodiscard]] std::pair<Tree, Tree> split_at_position(Join& join, Tree t, std::size_t i) {
  search_path<Tree> path(std::move(t), before_position{i});
  auto [left, found, right] = halves(join, path);
  return {std::move(left), std::move(right)};
}

}  // namespace detail

/// The first `i` keys of `t` and the others: the split at the gap before
/// the key with `i` keys below it, made with `join` as `split` makes it (so
/// with the same cost and sharing). An `i` at or past the size gives `t`'s
/// keys and the empty tree.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::pair<tree<Key, Compare, Storage, Balance>, tree<Key, Compare, Storage, Balance>> split_at_gen(
    Join&& join, const tree<Key, Compare, Storage, Balance>& t, std::size_t i) {
  return detail::split_at_position(join, t, i);
}
/// The same, on a tree handed over: its records that it alone holds are
/// taken apart instead of copied, and it is consumed.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::pair<tree<Key, Compare, Storage, Balance>, tree<Key, Compare, Storage, Balance>> split_at_gen(
    Join&& join, tree<Key, Compare, Storage, Balance>&& t, std::size_t i) {
  return detail::split_at_position(join, std::move(t), i);
}

/// `t` without its greatest key, and that key: down the right spine, then
/// back up it joining each record passed over the rest, O(log n) with a
/// scheme's join; the left subtrees of the spine are shared with `t`. Throws
/// `Failure("arbre vide")` on the empty tree.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] max_result<Key, Compare, Storage, Balance> remove_max_elt(Join&& join,
                                                                        const tree<Key, Compare, Storage, Balance>& t) {
  return detail::remove_max_of(join, t);
}
/// The same, on a tree handed over: its records that it alone holds are
/// taken apart instead of copied, and it is consumed.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] max_result<Key, Compare, Storage, Balance> remove_max_elt(Join&& join,
                                                                        tree<Key, Compare, Storage, Balance>&& t) {
  return detail::remove_max_of(join, std::move(t));
}

/// The keys of `left` and `right` as one tree, without a key between them:
/// the caller guarantees that every key of `left` is below every key of
/// `right`. An empty `left` gives `right` itself; otherwise the greatest key
/// of `left` is taken out (`remove_max_elt`) and joined back between the
/// two, even when `right` is empty, so the result has the shape of that
/// join. O(log n) with a scheme's join; the inputs are taken by value, and one
/// moved in is consumed.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> merge(Join&& join, tree<Key, Compare, Storage, Balance> left,
                                                         tree<Key, Compare, Storage, Balance> right) {
  return detail::merge_trees(join, std::move(left), std::move(right));
}

namespace detail {

// The key that add_gen joins in, copied for `Join`.
template <class Join, class Tree>
[[nodiscard]] auto inserted_key(const typename Tree::key_type& key) {
  if constexpr (takes_shells<std::remove_cvref_t<Join>>) {
    return taken_key<Tree>(join_key<Tree>(key));
  } else {
    return typename Tree::key_type(key);
  }
}

// add_gen: split at the key; if it was present, the very tree given, else
// the join of the two halves around it. With `Shortcut`, a present key is
// seen in the descent and no split is made: no join is called and nothing
// is built. A tree handed over (`Given` a tree moved in) is taken over only
// once all that may fail before anything is taken apart is done.
template <bool Shortcut, class Join, class Given>
[[nodiscard]] std::remove_cvref_t<Given> add_to(Join& join, const typename std::remove_cvref_t<Given>::key_type& key,
                                                Given&& t) {
  using Tree = std::remove_cvref_t<Given>;
  search_path<Tree> path(std::as_const(t), borrowed, key);
  if (path.found()) {
    // The split is made all the same, on the tree as it is, and dropped:
    // its joins are called, and their failures pass through.
    if constexpr (!Shortcut) (void)split_tree(join, std::as_const(t), key);
    return Tree(std::forward<Given>(t));
  }
  if (t.size() == Tree::max_size()) raise_length_error("joinery: a tree holds at most 4294967295 keys");
  // Copied before the path is taken apart: in a tree out of order (made
  // with `node`), `key` could be one of the keys freed there. A join that
  // builds with taken keys is given it in the record it will have, made
  // first, so that nothing is taken apart should that fail.
  auto inserted = inserted_key<Join, Tree>(key);
  path.hold(Tree(std::forward<Given>(t)));
  auto [left, found, right] = halves(join, path);
  return join(std::move(left), std::move(inserted), std::move(right));
}

// remove_gen: split at the key; if it was present, the merge of the two
// halves, else the very tree given (`Shortcut` as for add_to).
template <bool Shortcut, class Join, class Given>
[[nodiscard]] std::remove_cvref_t<Given> remove_from(Join& join,
                                                     const typename std::remove_cvref_t<Given>::key_type& key,
                                                     Given&& t) {
  using Tree = std::remove_cvref_t<Given>;
  search_path<Tree> path(std::as_const(t), borrowed, key);
  if (!path.found()) {
    if constexpr (!Shortcut) (void)split_tree(join, std::as_const(t), key);
    return Tree(std::forward<Given>(t));
  }
  path.hold(Tree(std::forward<Given>(t)));
  auto [left, found, right] = halves(join, path);
  return merge(join, std::move(left), std::move(right));
}

}  // namespace detail

/// `t` with `key` added: the split of `t` at `key` and, when the key was
/// absent, the join of the two halves around it; when it was present, `t`
/// itself (the split is made all the same, with `join`, and dropped, so its
/// failures pass through). One search path, O(log n) with a scheme's join, and
/// every subtree off that path shared with `t`. `t` is left as it was.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> add_gen(Join&& join, const std::type_identity_t<Key>& key,
                                                           const tree<Key, Compare, Storage, Balance>& t) {
  return detail::add_to<false>(join, key, t);
}
/// The same, on a tree handed over: its records that it alone holds are
/// taken apart instead of copied, and it is consumed.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> add_gen(Join&& join, const std::type_identity_t<Key>& key,
                                                           tree<Key, Compare, Storage, Balance>&& t) {
  return detail::add_to<false>(join, key, std::move(t));
}

/// `t` without `key`: the split of `t` at `key` and, when the key was
/// present, the merge of the two halves; when it was absent, `t` itself
/// (the split made and dropped, as for `add_gen`). O(log n) with a scheme's
/// join, and every subtree off the path shared with `t`. `t` is left as it
/// was.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> remove_gen(Join&& join, const std::type_identity_t<Key>& key,
                                                              const tree<Key, Compare, Storage, Balance>& t) {
  return detail::remove_from<false>(join, key, t);
}
/// The same, on a tree handed over: its records that it alone holds are
/// taken apart instead of copied, and it is consumed.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> remove_gen(Join&& join, const std::type_identity_t<Key>& key,
                                                              tree<Key, Compare, Storage, Balance>&& t) {
  return detail::remove_from<false>(join, key, std::move(t));
}

}  // namespace joinery
