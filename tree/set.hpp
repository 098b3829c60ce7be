/// \file
/// Persistent ordered sets as balanced trees of shared immutable records,
/// AVL trees by default: the set header. It holds the tree and every
/// operation on it but `elements`, the failure kinds, hashing and printing,
/// which tree.hpp adds (each needs a heavy standard header that most users
/// of a set need not parse), and the balancing schemes other than AVL, each
/// in a header of its own (`<joinery/weight_balanced.hpp>`,
/// `<joinery/red_black.hpp>`, `<joinery/treap.hpp>`).
///
/// Every update is written once against a join (split.hpp, algebra.hpp);
/// the functions below are those updates with the join of the tree's
/// balancing scheme (scheme.hpp), so their results are balanced whenever
/// their inputs are. Nothing here changes a
/// tree: results build new records only where something changed and share
/// every other subtree with their inputs, and an update that changes
/// nothing returns its input itself (compare with `get()`). They throw
/// only what the comparison, the functions given and the storage
/// (`std::bad_alloc`) throw.
///
/// Costs, for balanced trees of sizes m <= n: `add`, `remove`, `split`,
/// `mem` and the look-ups and positions of the container are O(log n);
/// `union_`, `inter`, `diff` and `subset` are O(m log(n/m + 1)); `iter`,
/// `fold` and `same_fringe` are linear; `partition` is O(n log n).
#pragma once

#include <utility>

#include "algebra.hpp"
#include "avl/avl.hpp"
#include "engines/build.hpp"
#include "node.hpp"
#include "query.hpp"
#include "scheme.hpp"
#include "split.hpp"
#include "storage.hpp"

namespace joinery {

/// The tree as a container goes by this name too: `joinery::set<int>` is
/// `joinery::tree<int>`, the same type, and `joinery::set<int,
/// std::compare_three_way, joinery::pooled, joinery::red_black>` a set of
/// red-black trees.
template <class Key, class Compare = std::compare_three_way, class Storage = pooled, class Balance = avl>
using set = tree<Key, Compare, Storage, Balance>;

namespace detail {

// add(key, t) with the tree's scheme: its fused insertion where it has one,
// else add_gen with its join and the shortcut for a present key.
template <class Tree, class Given>
[[nodiscard]] JOINERY_ALWAYS_INLINE Tree add_by_scheme(const typename Tree::key_type& key, Given&& t) {
  using balance = typename Tree::balance_type;
  if constexpr (requires { balance::add(key, std::forward<Given>(t)); }) {
    return balance::add(key, std::forward<Given>(t));
  } else {
    return add_to<true>(join_of<Tree>, key, std::forward<Given>(t));
  }
}

// remove(key, t) likewise.
template <class Tree, class Given>
[[nodiscard]] JOINERY_ALWAYS_INLINE Tree remove_by_scheme(const typename Tree::key_type& key, Given&& t) {
  using balance = typename Tree::balance_type;
  if constexpr (requires { balance::remove(key, std::forward<Given>(t)); }) {
    return balance::remove(key, std::forward<Given>(t));
  } else {
    return remove_from<true>(join_of<Tree>, key, std::forward<Given>(t));
  }
}

}  // namespace detail

/// `t` with `key` added: `add_gen` with the scheme's join (the AVL join), with
/// one shortcut. An add of a present key sees that in its descent and
/// returns `t` itself without making the split that the generic form makes
/// and drops: the result is the same (for balanced trees nothing in that
/// split can fail, and for trees made out of balance with `node` it is the
/// sounder for not rebuilding them), and the call is a look-up that
/// allocates nothing. Otherwise the records along the search path, and
/// those the join rebalances, are made anew, and every other subtree is
/// shared with `t`; for AVL trees the split and the join after it are made
/// in one pass that gives the very tree of those two steps with less work.
/// O(log n); `t` is left as it was.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> add(const std::type_identity_t<Key>& key,
                                                       const tree<Key, Compare, Storage, Balance>& t) {
  return detail::add_by_scheme<tree<Key, Compare, Storage, Balance>>(key, t);
}
/// The same, on a set handed over, `t = add(key, std::move(t))`: the records of
/// the old version that nothing else holds are made again in their own
/// storage, instead of being copied and released, and the insertion takes
/// one record, for the new key. The result is the same; the set handed over
/// is consumed. It is taken apart only once the comparisons are made and
/// the new key's record is made: should the update fail, it is left as it
/// was, where its keys move without throwing (a failure copying records
/// that it shares with another set, as the update goes, or an augmented
/// set's augmentation throwing, may leave it empty).
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> add(const std::type_identity_t<Key>& key,
                                                       tree<Key, Compare, Storage, Balance>&& t) {
  return detail::add_by_scheme<tree<Key, Compare, Storage, Balance>>(key, std::move(t));
}

/// `t` without `key`: `remove_gen` with the scheme's join, with the
/// shortcut of `add`: a remove of an absent key is a look-up that returns
/// `t` itself. Otherwise the records along the search path, and those the
/// merge rebalances, are made anew, and every other subtree is shared with
/// `t`; for AVL trees the split and the merge of its halves are made in one
/// pass that gives the very tree of those steps. O(log n); `t` is left as
/// it was.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> remove(const std::type_identity_t<Key>& key,
                                                          const tree<Key, Compare, Storage, Balance>& t) {
  return detail::remove_by_scheme<tree<Key, Compare, Storage, Balance>>(key, t);
}
/// The same, on a set handed over, `t = remove(key, std::move(t))`: as for
/// `add`, its records that nothing else holds are made again in their own
/// storage instead of copied, and it is consumed; the removal takes no
/// record, and frees the key's. Should it fail, the set is left as `add`
/// leaves it.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> remove(const std::type_identity_t<Key>& key,
                                                          tree<Key, Compare, Storage, Balance>&& t) {
  return detail::remove_by_scheme<tree<Key, Compare, Storage, Balance>>(key, std::move(t));
}

/// The union, `union_gen` with the scheme's join (`union` is a keyword,
/// hence the underscore): the keys in either set, the second set's copy of
/// a key in both. O(m log(n/m + 1)); a set itself when the other is empty,
/// and otherwise sharing every subtree that no split cuts.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> union_(const tree<Key, Compare, Storage, Balance>& first,
                                                          const tree<Key, Compare, Storage, Balance>& second) {
  return union_gen(detail::join_of<tree<Key, Compare, Storage, Balance>>, first, second);
}

/// The intersection, `inter_gen` with the scheme's join: the keys in both
/// sets, as the second set's copies. O(m log(n/m + 1)).
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> inter(const tree<Key, Compare, Storage, Balance>& first,
                                                         const tree<Key, Compare, Storage, Balance>& second) {
  return inter_gen(detail::join_of<tree<Key, Compare, Storage, Balance>>, first, second);
}

/// The difference, `diff_gen` with the scheme's join: the keys of the first
/// set that are not in the second. O(m log(n/m + 1)); `first` itself when
/// `second` is empty.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> diff(const tree<Key, Compare, Storage, Balance>& first,
                                                        const tree<Key, Compare, Storage, Balance>& second) {
  return diff_gen(detail::join_of<tree<Key, Compare, Storage, Balance>>, first, second);
}

/// \name The algebra as operators
/// As the sets of other languages write it: `a | b` is `union_(a, b)`,
/// `a & b` is `inter(a, b)`, `a - b` is `diff(a, b)`, and `a ^ b` the keys
/// in one set but not both, `union_(diff(a, b), diff(b, a))`. Each costs
/// what the function costs, O(m log(n/m + 1)), and shares as it shares.
///@{

/// The keys in either set: `union_(a, b)`.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> operator|(const tree<Key, Compare, Storage, Balance>& a,
                                                             const tree<Key, Compare, Storage, Balance>& b) {
  return union_(a, b);
}
/// The keys in both sets: `inter(a, b)`.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> operator&(const tree<Key, Compare, Storage, Balance>& a,
                                                             const tree<Key, Compare, Storage, Balance>& b) {
  return inter(a, b);
}
/// The keys of `a` that are not in `b`: `diff(a, b)`.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> operator-(const tree<Key, Compare, Storage, Balance>& a,
                                                             const tree<Key, Compare, Storage, Balance>& b) {
  return diff(a, b);
}
/// The keys in exactly one of the sets: `union_(diff(a, b), diff(b, a))`;
/// `a` itself when `b` is empty, and `b` itself when `a` is.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> operator^(const tree<Key, Compare, Storage, Balance>& a,
                                                             const tree<Key, Compare, Storage, Balance>& b) {
  return union_(diff(a, b), diff(b, a));
}
///@}

/// The keys of `t` that satisfy `predicate`, and the others. The predicate
/// is called once per key in ascending order, and both trees are built
/// afresh by `add` in that order, so they share no record with `t` and have
/// the shapes of ascending insertion. O(n log n). Should `predicate` throw,
/// the exception passes through.
template <class Predicate, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::pair<tree<Key, Compare, Storage, Balance>, tree<Key, Compare, Storage, Balance>> partition(
    Predicate&& predicate, const tree<Key, Compare, Storage, Balance>& t) {
  std::pair<tree<Key, Compare, Storage, Balance>, tree<Key, Compare, Storage, Balance>> result;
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

/// Whether every key of `first` is in `second`. The whole difference is
/// built and tested for emptiness: O(m log(n/m + 1)), and it may allocate.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] bool subset(const tree<Key, Compare, Storage, Balance>& first,
                          const tree<Key, Compare, Storage, Balance>& second) {
  return is_empty(diff(first, second));
}

/// \name Many keys at once
/// The keys of a range added to a set, or removed from it: the range is
/// built into a balanced tree (as the tree's range constructor builds it)
/// and united with the set, or taken from it. O(k log k) for k keys given
/// in any order, O(k) for k keys in ascending order, plus O(k log(n/k + 1))
/// for the set algebra, which shares with `t` what it shares in `union_`
/// and `diff`.
///@{

/// `t` with the keys of `keys` added; a key already in `t` stays `t`'s own
/// copy.
template <class Range, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> add_many(const Range& keys,
                                                            const tree<Key, Compare, Storage, Balance>& t) {
  return union_(detail::build_from<tree<Key, Compare, Storage, Balance>>(keys.begin(), keys.end()), t);
}
/// `t` without the keys of `keys`.
template <class Range, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> remove_many(const Range& keys,
                                                               const tree<Key, Compare, Storage, Balance>& t) {
  return diff(t, detail::build_from<tree<Key, Compare, Storage, Balance>>(keys.begin(), keys.end()));
}
///@}

}  // namespace joinery

#include "container.hpp"
#include "engines/transient.hpp"
