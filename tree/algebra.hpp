/// \file
/// Union, intersection and difference, written once against any join:
/// `union_gen`, `inter_gen` and `diff_gen` (`union_`, `inter` and `diff`,
/// in set.hpp, are these with the join of the trees' scheme).
///
/// All three divide the same way: the first tree is split by the root key
/// of the second, the lesser halves are combined, then the greater halves,
/// and the two results are joined (or merged) around that key. Subtrees
/// that no split cuts are shared with the inputs, and where one side of a
/// step is empty the answer is the other side itself, so a result may be
/// one of its inputs, or share whole subtrees with either. With the join of
/// a balancing scheme (the AVL join, ...) on balanced trees of sizes m <= n,
/// each costs O(m log(n/m + 1)). The
/// result's shape depends on the order of the arguments even where the set
/// does not. The recursion runs on an explicit stack, so trees of any shape
/// are accepted; both trees must be ordered by their `Compare`. Failures of
/// the join, of the comparison and of the storage pass through, and leave
/// the inputs as they were.
#pragma once

#include <utility>

#include "engines/divide.hpp"
#include "engines/rules.hpp"
#include "node.hpp"
#include "split.hpp"

namespace joinery {

/// The keys in either tree; of a key in both, the result holds the second
/// tree's copy. `first` itself when `second` is empty, `second` itself when
/// `first` is; otherwise, with `second` = (l2, k2, r2) and (l1, _, r1) =
/// split(first, k2), the result is join(union(l1, l2), k2, union(r1, r2)).
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> union_gen(Join&& join,
                                                             const tree<Key, Compare, Storage, Balance>& first,
                                                             const tree<Key, Compare, Storage, Balance>& second) {
  return detail::divide(join, first, second, detail::union_rules{});
}

/// The keys in both trees, as the second tree's copies. Empty when either
/// is; otherwise, with `second` = (l2, k2, r2) and (l1, found, r1) =
/// split(first, k2), the result is join(inter(l1, l2), k2, inter(r1, r2))
/// when `found`, and merge(inter(l1, l2), inter(r1, r2)) when not.
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> inter_gen(Join&& join,
                                                             const tree<Key, Compare, Storage, Balance>& first,
                                                             const tree<Key, Compare, Storage, Balance>& second) {
  return detail::divide(join, first, second, detail::inter_rules{});
}

/// The keys of the first tree that are not in the second. Empty when
/// `first` is, `first` itself when `second` is empty; otherwise, with
/// `second` = (l2, k2, r2) and (l1, _, r1) = split(first, k2), the result
/// is merge(diff(l1, l2), diff(r1, r2)).
template <class Join, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> diff_gen(Join&& join,
                                                            const tree<Key, Compare, Storage, Balance>& first,
                                                            const tree<Key, Compare, Storage, Balance>& second) {
  return detail::divide(join, first, second, detail::diff_rules{});
}

}  // namespace joinery
