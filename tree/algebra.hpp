// Union, intersection and difference, written once against any join.
//
// All three recurse the same way (detail/divide.hpp): the first tree is
// split by the root key of the second, the lesser halves are combined, then
// the greater halves, and the two results are joined (or merged) around that
// key. Subtrees that no split cuts are shared with the inputs. The result's
// shape depends on the order of the arguments even where the set does not.
// Failures of the join pass through, and leave the inputs as they were.
#pragma once

#include <utility>

#include "detail/divide.hpp"
#include "node.hpp"
#include "split.hpp"

namespace joinery {

// Keys in either tree; a key in both is the second tree's copy.
//   union(t1, t2): t1 if t2 is empty, t2 if t1 is; else, with t2 = (l2, k2, r2)
//   and (l1, _, r1) = split(t1, k2): join(union(l1, l2), k2, union(r1, r2)).
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> union_gen(Join&& join, const tree<Key, Compare, Storage>& first,
                                                    const tree<Key, Compare, Storage>& second) {
  using tree_type = tree<Key, Compare, Storage>;
  return detail::divide(
      join, first, second,
      [](const tree_type& t1, const tree_type& t2, tree_type& answer) {
        if (t1 && t2) return false;
        answer = t1 ? t1 : t2;
        return true;
      },
      [&join](tree_type lesser, const Key& key, bool, tree_type greater) {
        return join(std::move(lesser), key, std::move(greater));
      });
}

// Keys in both trees, as the second tree's copies.
//   inter(t1, t2): empty if either is; else, with (l1, found, r1) =
//   split(t1, k2): join(inter(l1, l2), k2, inter(r1, r2)) when found,
//   merge(inter(l1, l2), inter(r1, r2)) when not.
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> inter_gen(Join&& join, const tree<Key, Compare, Storage>& first,
                                                    const tree<Key, Compare, Storage>& second) {
  using tree_type = tree<Key, Compare, Storage>;
  return detail::divide(
      join, first, second,
      [](const tree_type& t1, const tree_type& t2, tree_type& answer) {
        if (t1 && t2) return false;
        answer = tree_type{};
        return true;
      },
      [&join](tree_type lesser, const Key& key, bool found, tree_type greater) {
        if (found) return join(std::move(lesser), key, std::move(greater));
        return merge(join, std::move(lesser), std::move(greater));
      });
}

// Keys of the first tree that are not in the second.
//   diff(t1, t2): empty if t1 is, t1 itself if t2 is; else, with
//   (l1, _, r1) = split(t1, k2): merge(diff(l1, l2), diff(r1, r2)).
template <class Join, class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> diff_gen(Join&& join, const tree<Key, Compare, Storage>& first,
                                                   const tree<Key, Compare, Storage>& second) {
  using tree_type = tree<Key, Compare, Storage>;
  return detail::divide(
      join, first, second,
      [](const tree_type& t1, const tree_type& t2, tree_type& answer) {
        if (t1 && t2) return false;
        answer = t1;
        return true;
      },
      [&join](tree_type lesser, const Key&, bool, tree_type greater) {
        return merge(join, std::move(lesser), std::move(greater));
      });
}

}  // namespace joinery
