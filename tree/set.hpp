// Persistent ordered sets as AVL trees of shared immutable records: the set
// header. It holds the tree and every operation on it but `elements`, the
// failure kinds, hashing and printing, which tree.hpp adds (each needs a
// heavy standard header that most users of a set need not parse).
//
// Every update is written once against a join (split.hpp, algebra.hpp);
// the functions below are those updates with the AVL join. Nothing here
// changes a tree: results build new records only where something changed
// and share every other subtree with their inputs, and an update that
// changes nothing returns its input itself (compare with `get()`).
//
// Costs, for balanced trees of sizes m <= n: add, remove, split, mem and the
// look-ups and positions of the container are O(log n); union_, inter, diff
// are O(m log(n/m + 1)); iter, fold and same_fringe are linear; partition is
// O(n log n).
#pragma once

#include <utility>

#include "algebra.hpp"
#include "avl.hpp"
#include "detail/avl_update.hpp"
#include "detail/build.hpp"
#include "node.hpp"
#include "query.hpp"
#include "split.hpp"
#include "storage.hpp"

namespace joinery {

// The tree as a container goes by this name too: joinery::set<int>.
template <class Key, class Compare = std::compare_three_way, class Storage = pooled>
using set = tree<Key, Compare, Storage>;

// add(k, t) is add_gen(join_avl, k, t) and remove(k, t) remove_gen(join_avl,
// k, t), with one shortcut: an add of a present key, or a remove of an
// absent one, sees that in its descent and returns `t` itself without
// making the split that the generic form makes and drops. The result is the
// same (for balanced trees nothing in that split can fail, and for trees
// made out of balance with `node` it is the sounder for not rebuilding
// them), and the call is a look-up. Otherwise the split and the join (or
// merge) after it are made in one pass that gives the very trees of those
// steps with less work (detail/avl_update.hpp).
//
// `t = add(key, std::move(t))` hands the set over: the records of the old
// version that nothing else holds are then taken apart and their storage
// reused, instead of being copied and released. The result is the same; a
// set handed over is consumed, and may be left empty should the update
// fail partway (split.hpp).
template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> add(const std::type_identity_t<Key>& key,
                                              const tree<Key, Compare, Storage>& t) {
  return detail::add_avl(key, t);
}
template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> add(const std::type_identity_t<Key>& key, tree<Key, Compare, Storage>&& t) {
  return detail::add_avl(key, std::move(t));
}

template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> remove(const std::type_identity_t<Key>& key,
                                                 const tree<Key, Compare, Storage>& t) {
  return detail::remove_avl(key, t);
}
template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> remove(const std::type_identity_t<Key>& key,
                                                 tree<Key, Compare, Storage>&& t) {
  return detail::remove_avl(key, std::move(t));
}

// `union` is a keyword, hence the underscore.
template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> union_(const tree<Key, Compare, Storage>& first,
                                                 const tree<Key, Compare, Storage>& second) {
  return union_gen(join_avl, first, second);
}

template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> inter(const tree<Key, Compare, Storage>& first,
                                                const tree<Key, Compare, Storage>& second) {
  return inter_gen(join_avl, first, second);
}

template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> diff(const tree<Key, Compare, Storage>& first,
                                               const tree<Key, Compare, Storage>& second) {
  return diff_gen(join_avl, first, second);
}

// (keys satisfying the predicate, the other keys). The predicate is called
// once per key in ascending order, and both trees are built afresh by
// insertion in that order.
template <class Predicate, class Key, class Compare, class Storage>
[[nodiscard]] std::pair<tree<Key, Compare, Storage>, tree<Key, Compare, Storage>> partition(
    Predicate&& predicate, const tree<Key, Compare, Storage>& t) {
  std::pair<tree<Key, Compare, Storage>, tree<Key, Compare, Storage>> result;
  iter(
      [&](const Key& key) {
        if (predicate(key)) {
          result.first = add(key, std::move(result.first));
        } else {
          result.second = add(key, std::move(result.second));
        }
      },
      t);
  return result;
}

// Whether every key of the first tree is in the second; the whole
// difference is built and tested for emptiness.
template <class Key, class Compare, class Storage>
[[nodiscard]] bool subset(const tree<Key, Compare, Storage>& first, const tree<Key, Compare, Storage>& second) {
  return is_empty(diff(first, second));
}

// The keys of a range added to a set, or removed from it: the range is
// built into a balanced tree (container.hpp) and united with the set, or
// taken from it. O(k log k) for k keys given in any order, O(k) for k keys
// in ascending order, plus O(k log(n/k + 1)) for the set algebra. A key
// already in the set stays the set's own copy.
template <class Range, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> add_many(const Range& keys, const tree<Key, Compare, Storage>& t) {
  return union_(detail::build_from<tree<Key, Compare, Storage>>(keys.begin(), keys.end()), t);
}
template <class Range, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> remove_many(const Range& keys, const tree<Key, Compare, Storage>& t) {
  return diff(t, detail::build_from<tree<Key, Compare, Storage>>(keys.begin(), keys.end()));
}

}  // namespace joinery

#include "container.hpp"
