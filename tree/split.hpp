// The generic primitives every update rests on: split, remove_max_elt and
// merge, and the single-key updates add_gen and remove_gen built from them.
//
// Each takes the balancing scheme's join as its first argument and builds
// trees only through it; none reads a height or makes a record itself.
// They follow one search path (or one spine), make one join per record
// passed, deepest first, and share every subtree off that path with the
// input. Paths are kept in a stack, not in nested calls, so unbalanced trees
// of any depth are accepted.
//
// Each operation has two forms. Given a tree as it is (an lvalue), it copies
// the records it rebuilds and leaves the tree as it was. Given a tree handed
// over (moved in), it takes apart the records on its path that the tree
// alone holds instead of copying them; the results are the same. A tree
// handed over is consumed: should the update fail partway, it may be left
// empty. The tree is moved from only once every argument is bound, so a key
// may be read from the very tree handed over, as in
// remove_gen(join, t->key, std::move(t)).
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

// The keys below the split key, whether it was present, the keys above it.
template <class Key, class Compare = std::compare_three_way, class Storage = pooled>
struct split_result {
  tree<Key, Compare, Storage> left;
  bool found = false;
  tree<Key, Compare, Storage> right;
};

// A tree without its greatest key, and that key.
template <class Key, class Compare = std::compare_three_way, class Storage = pooled>
struct max_result {
  tree<Key, Compare, Storage> rest;
  Key max;
};

namespace detail {

template <class Tree>
using split_of = split_result<typename Tree::key_type, typename Tree::key_compare, typename Tree::storage_type>;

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
      result.right = join(std::move(result.right), std::move(up.key), std::move(up.other));
    } else {
      result.left = join(std::move(up.other), std::move(up.key), std::move(result.left));
    }
  }
  return result;
}

template <class Join, class Tree>
[[nodiscard]] split_of<Tree> split_tree(Join& join, Tree t, const typename Tree::key_type& key) {
  search_path<Tree> path(std::move(t), key);
  return halves(join, path);
}

template <class Join, class Tree>
[[nodiscard]] auto remove_max_of(Join& join, Tree t) {
  if (!t) detail::raise_failure("arbre vide");
  // Down the right spine to the node with no right subtree: its left
  // subtree is the rest of the bottom and its key the greatest.
  owned_path<Tree> spine(std::move(t));
  descend_to_greatest(spine);
  auto [rest, max, none] = spine.take_bottom();
  // Back up the spine, each node passed joined over the rest.
  while (!spine.empty()) {
    auto up = spine.pop();
    rest = join(std::move(up.other), std::move(up.key), std::move(rest));
  }
  return max_result<typename Tree::key_type, typename Tree::key_compare, typename Tree::storage_type>{std::move(rest),
                                                                                                      std::move(max)};
}

}  // namespace detail

template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] split_result<Key, Compare, Storage> split(Join&& join, const tree<Key, Compare, Storage>& t,
                                                        const std::type_identity_t<Key>& key) {
  return detail::split_tree(join, t, key);
}
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] split_result<Key, Compare, Storage> split(Join&& join, tree<Key, Compare, Storage>&& t,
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

// The first i keys of `t` and the others: the split at the gap before the
// key with i keys below it, made with `join` as `split` makes it.
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] std::pair<tree<Key, Compare, Storage>, tree<Key, Compare, Storage>> split_at_gen(
    Join&& join, const tree<Key, Compare, Storage>& t, std::size_t i) {
  return detail::split_at_position(join, t, i);
}
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] std::pair<tree<Key, Compare, Storage>, tree<Key, Compare, Storage>> split_at_gen(
    Join&& join, tree<Key, Compare, Storage>&& t, std::size_t i) {
  return detail::split_at_position(join, std::move(t), i);
}

// Fails with "arbre vide" on the empty tree.
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] max_result<Key, Compare, Storage> remove_max_elt(Join&& join, const tree<Key, Compare, Storage>& t) {
  return detail::remove_max_of(join, t);
}
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] max_result<Key, Compare, Storage> remove_max_elt(Join&& join, tree<Key, Compare, Storage>&& t) {
  return detail::remove_max_of(join, std::move(t));
}

// Every key of `left` must be below every key of `right`. An empty `left`
// gives `right` itself; otherwise the greatest key of `left` is taken out
// and joined back between the two (even when `right` is empty).
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> merge(Join&& join, tree<Key, Compare, Storage> left,
                                                tree<Key, Compare, Storage> right) {
  if (!left) return right;
  auto [rest, max] = remove_max_elt(join, std::move(left));
  return join(std::move(rest), std::move(max), std::move(right));
}

namespace detail {

// add_gen: split at the key; if it was present, the very tree given, else
// the join of the two halves around it. With `Shortcut`, a present key is
// seen in the descent and no split is made: no join is called and nothing
// is built.
template <bool Shortcut, class Join, class Tree>
[[nodiscard]] Tree add_to(Join& join, const typename Tree::key_type& key, Tree t) {
  search_path<Tree> path(std::move(t), key);
  if (path.found()) {
    Tree given = path.give_back();
    // The split is made all the same, on the tree as it is, and dropped:
    // its joins are called, and their failures pass through.
    if constexpr (!Shortcut) (void)split_tree(join, static_cast<const Tree&>(given), key);
    return given;
  }
  // Copied before the path is taken apart: in a tree out of order (made
  // with `node`), `key` could be one of the keys freed there.
  typename Tree::key_type inserted = key;
  auto [left, found, right] = halves(join, path);
  return join(std::move(left), std::move(inserted), std::move(right));
}

// remove_gen: split at the key; if it was present, the merge of the two
// halves, else the very tree given (`Shortcut` as for add_to).
template <bool Shortcut, class Join, class Tree>
[[nodiscard]] Tree remove_from(Join& join, const typename Tree::key_type& key, Tree t) {
  search_path<Tree> path(std::move(t), key);
  if (!path.found()) {
    Tree given = path.give_back();
    if constexpr (!Shortcut) (void)split_tree(join, static_cast<const Tree&>(given), key);
    return given;
  }
  auto [left, found, right] = halves(join, path);
  return merge(join, std::move(left), std::move(right));
}

}  // namespace detail

template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> add_gen(Join&& join, const std::type_identity_t<Key>& key,
                                                  const tree<Key, Compare, Storage>& t) {
  return detail::add_to<false>(join, key, t);
}
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> add_gen(Join&& join, const std::type_identity_t<Key>& key,
                                                  tree<Key, Compare, Storage>&& t) {
  return detail::add_to<false>(join, key, std::move(t));
}

template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> remove_gen(Join&& join, const std::type_identity_t<Key>& key,
                                                     const tree<Key, Compare, Storage>& t) {
  return detail::remove_from<false>(join, key, t);
}
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> remove_gen(Join&& join, const std::type_identity_t<Key>& key,
                                                     tree<Key, Compare, Storage>&& t) {
  return detail::remove_from<false>(join, key, std::move(t));
}

}  // namespace joinery
