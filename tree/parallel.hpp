/// \file
/// Set algebra on every core: the bulk operations of sets and maps with an
/// execution policy first, as the standard algorithms take one.
///
/// Two policies exist, in joinery::execution:
/// - `seq`: the sequential operation itself, `union_(seq, a, b) == union_(a, b)`;
/// - `par`: the operation with its two independent halves forked as tasks of
///   oneTBB, in the calling thread's task arena (so tbb::task_arena and
///   tbb::global_control choose how many workers it uses).
///
/// A parallel result is the sequential result record for record, whatever
/// the balancing scheme: the same shape, what the records keep (heights,
/// colours, priorities) and sizes, the same copy of each key, and the very
/// input tree wherever the sequential form returns one. So pictures of it
/// do not depend on the machine or the number of workers. Parts below a
/// grain size of some thousands of keys, and everything on one worker, run
/// the sequential code unchanged. Forking stops after a bounded number of
/// levels and hands deeper parts to the sequential code, which keeps its
/// paths on explicit stacks, so trees of any shape (a chain made with
/// `node`) are accepted.
///
/// What differs: a predicate or a combining function is called from several
/// threads at once and in no particular order, so it must be safe to call
/// so; it is still called exactly as often as by the sequential form. An
/// exception from it, or std::bad_alloc, ends the operation and passes on
/// once the forked tasks have stopped; the inputs are as they were.
///
/// Costs, for balanced trees of sizes m <= n on p workers: union_, inter,
/// diff, subset, union_with and the set algebra of add_many and remove_many
/// are O(m log(n/m + 1)) work in O(log^2 n) steps, divided among the
/// workers; building from keys in ascending order is O(n) work, and
/// partition too for AVL trees (for the other schemes its two trees are
/// built by insertion, each on a worker of its own, O(n log n) work as the
/// sequential partition); building from keys in any other order adds a
/// parallel sort.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

#include "map.hpp"
#include "parallel/build.hpp"
#include "parallel/divide.hpp"
#include "parallel/partition.hpp"
#include "set.hpp"

namespace joinery {

namespace execution {

/// The policy type of `seq`: run the sequential operation.
struct sequenced_policy {
  explicit sequenced_policy() = default;
};
/// The policy type of `par`: fork the operation's independent halves on oneTBB.
struct parallel_policy {
  explicit parallel_policy() = default;
};
inline constexpr sequenced_policy seq{};  ///< Run sequentially: the forms without a policy.
inline constexpr parallel_policy par{};   ///< Run on the workers of the calling thread's task arena.

}  // namespace execution

// ------------------------------------------------------------- sequential

/// \name Sequential forms
/// Each is the operation of the same name without a policy, called as it is.
///@{

/// `union_(first, second)`.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> union_(const execution::sequenced_policy&,
                                                          const tree<Key, Compare, Storage, Balance>& first,
                                                          const tree<Key, Compare, Storage, Balance>& second) {
  return union_(first, second);
}
/// `inter(first, second)`.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> inter(const execution::sequenced_policy&,
                                                         const tree<Key, Compare, Storage, Balance>& first,
                                                         const tree<Key, Compare, Storage, Balance>& second) {
  return inter(first, second);
}
/// `diff(first, second)`.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> diff(const execution::sequenced_policy&,
                                                        const tree<Key, Compare, Storage, Balance>& first,
                                                        const tree<Key, Compare, Storage, Balance>& second) {
  return diff(first, second);
}
/// `subset(first, second)`.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] bool subset(const execution::sequenced_policy&, const tree<Key, Compare, Storage, Balance>& first,
                          const tree<Key, Compare, Storage, Balance>& second) {
  return subset(first, second);
}
/// `partition(predicate, t)`.
template <class Predicate, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::pair<tree<Key, Compare, Storage, Balance>, tree<Key, Compare, Storage, Balance>> partition(
    const execution::sequenced_policy&, Predicate&& predicate, const tree<Key, Compare, Storage, Balance>& t) {
  return partition(predicate, t);
}
/// `add_many(keys, t)`.
template <class Range, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> add_many(const execution::sequenced_policy&, const Range& keys,
                                                            const tree<Key, Compare, Storage, Balance>& t) {
  return add_many(keys, t);
}
/// `remove_many(keys, t)`.
template <class Range, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> remove_many(const execution::sequenced_policy&, const Range& keys,
                                                               const tree<Key, Compare, Storage, Balance>& t) {
  return remove_many(keys, t);
}
/// `union_with(f, a, b)`.
template <class F, class Key, class Value, class Compare, class Storage, class Balance>
requires std::convertible_to<std::invoke_result_t<F&, const Value&, const Value&>, Value>
[[nodiscard]] map<Key, Value, Compare, Storage, Balance> union_with(
    const execution::sequenced_policy&, F&& f, const map<Key, Value, Compare, Storage, Balance>& a,
    const map<Key, Value, Compare, Storage, Balance>& b) {
  return union_with(f, a, b);
}

/// A set or a map of the keys (entries) in [first, last), as its range
/// constructor makes it: `build<set<int>>(execution::seq, keys.begin(),
/// keys.end())`, or with the range itself, `build<set<int>>(execution::seq,
/// keys)`.
template <class Container, class InputIterator, class Sentinel>
[[nodiscard]] Container build(const execution::sequenced_policy&, InputIterator first, Sentinel last) {
  return Container(std::move(first), std::move(last));
}
///@}

// --------------------------------------------------------------- parallel

/// \name Parallel forms
/// Each gives the very records of its sequential form (see the file's
/// description for what differs: the calls of a predicate or a combining
/// function come from several threads, in no particular order).
///@{

/// The union, as `union_(first, second)` makes it: the second set's copy of
/// a key in both.

template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> union_(const execution::parallel_policy&,
                                                          const tree<Key, Compare, Storage, Balance>& first,
                                                          const tree<Key, Compare, Storage, Balance>& second) {
  return detail::divide_in_parallel(detail::join_of<tree<Key, Compare, Storage, Balance>>, first, second,
                                    detail::union_rules{});
}
/// The intersection, as `inter(first, second)` makes it.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> inter(const execution::parallel_policy&,
                                                         const tree<Key, Compare, Storage, Balance>& first,
                                                         const tree<Key, Compare, Storage, Balance>& second) {
  return detail::divide_in_parallel(detail::join_of<tree<Key, Compare, Storage, Balance>>, first, second,
                                    detail::inter_rules{});
}
/// The difference, as `diff(first, second)` makes it.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> diff(const execution::parallel_policy&,
                                                        const tree<Key, Compare, Storage, Balance>& first,
                                                        const tree<Key, Compare, Storage, Balance>& second) {
  return detail::divide_in_parallel(detail::join_of<tree<Key, Compare, Storage, Balance>>, first, second,
                                    detail::diff_rules{});
}
/// Whether every key of `first` is in `second`: the parallel difference is
/// empty.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] bool subset(const execution::parallel_policy& policy, const tree<Key, Compare, Storage, Balance>& first,
                          const tree<Key, Compare, Storage, Balance>& second) {
  return is_empty(diff(policy, first, second));
}

/// (keys satisfying the predicate, the other keys), each tree with the shape
/// that the sequential partition's insertions in ascending order give it:
/// for AVL trees built directly, for the others by those insertions, the
/// two trees at once. The predicate is called once per key, but not in
/// ascending order: from several threads at once.
template <class Predicate, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::pair<tree<Key, Compare, Storage, Balance>, tree<Key, Compare, Storage, Balance>> partition(
    const execution::parallel_policy&, Predicate&& predicate, const tree<Key, Compare, Storage, Balance>& t) {
  if (detail::single_worker()) return partition(predicate, t);
  return detail::partition_in_parallel(predicate, t);
}

/// A set or a map of the keys (entries) in [first, last), the very tree its
/// range constructor makes: `build<set<int>>(execution::par, keys.begin(),
/// keys.end())`. Keys in ascending order are built directly; others are
/// sorted in parallel first.
template <class Container, class InputIterator, class Sentinel>
[[nodiscard]] Container build(const execution::parallel_policy&, InputIterator first, Sentinel last) {
  if constexpr (requires { typename Container::entries_type; }) {
    using entries_type = typename Container::entries_type;
    return Container(detail::build_from_in_parallel<entries_type>(std::move(first), std::move(last)));
  } else {
    return detail::build_from_in_parallel<Container>(std::move(first), std::move(last));
  }
}

/// The same with a range: `build<set<int>>(execution::par, keys)`.
template <class Container, class Policy, class Range>
[[nodiscard]] Container build(const Policy& policy, const Range& keys) {
  return build<Container>(policy, keys.begin(), keys.end());
}

/// The keys of a range added to a set, as `add_many` makes it: the range
/// built into a balanced tree, then united with the set.
template <class Range, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> add_many(const execution::parallel_policy& policy, const Range& keys,
                                                            const tree<Key, Compare, Storage, Balance>& t) {
  return union_(policy, build<tree<Key, Compare, Storage, Balance>>(policy, keys), t);
}
/// The keys of a range removed from a set, as `remove_many` makes it: the
/// range built into a balanced tree, then taken from the set.
template <class Range, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] tree<Key, Compare, Storage, Balance> remove_many(const execution::parallel_policy& policy,
                                                               const Range& keys,
                                                               const tree<Key, Compare, Storage, Balance>& t) {
  return diff(policy, t, build<tree<Key, Compare, Storage, Balance>>(policy, keys));
}

/// The keys in either map, a key in both with the value f(value in a, value
/// in b), as `union_with` makes it; f is called from several threads at once.
template <class F, class Key, class Value, class Compare, class Storage, class Balance>
requires std::convertible_to<std::invoke_result_t<F&, const Value&, const Value&>, Value>
[[nodiscard]] map<Key, Value, Compare, Storage, Balance> union_with(
    const execution::parallel_policy&, F&& f, const map<Key, Value, Compare, Storage, Balance>& a,
    const map<Key, Value, Compare, Storage, Balance>& b) {
  return map<Key, Value, Compare, Storage, Balance>(detail::divide_in_parallel<detail::finding_cut>(
      detail::join_of<typename map<Key, Value, Compare, Storage, Balance>::entries_type>, a.entries(), b.entries(),
      detail::combining_union<F>{f}));
}
///@}

}  // namespace joinery
