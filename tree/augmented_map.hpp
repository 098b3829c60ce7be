/// \file
/// Augmented maps and sets: `augmented_map<Key, Value, Augmentation>` and
/// `augmented_set<Key, Augmentation>`, the maps and sets of the augmented
/// scheme (augmented/augmented.hpp), whose every record also keeps the
/// combination, under the augmentation's associative `combine`, of the
/// values of the entries in its subtree; and the queries that read those
/// values: the whole map's in O(1), that of the entries in a range of keys,
/// below or above a key in O(log n), the filter that passes over every
/// subtree whose value it rejects, and the first entry at which the running
/// combination reaches what a monotone predicate asks (weighted selection).
///
/// An augmented map is a `map` (an augmented set a `tree`) and everything
/// that takes one takes it: its updates, split, join, the set algebra, the
/// builds, the parallel forms, drawing. The record factory computes each
/// record's augmented value from its children's and its entry's, so every
/// record that any of them makes keeps it, with the same shapes and the
/// same sharing as the map of the scheme augmented (AVL by default): an
/// update recomputes the values of the records it makes, O(1) each, and no
/// other. A record keeps the value beside what its scheme keeps: an
/// augmented AVL map of `int` keys, `int` values and an `int64_t` sum has
/// 40-byte records, where a plain one has 32.
///
/// Costs, for a map of n entries: `augmented_value` O(1);
/// `augmented_range`, `augmented_below`, `augmented_above`, `first_where`
/// and `visit_range` O(log n), with O(log n) calls of `combine` (and of the
/// augmentation's `of`); `augmented_filter` O(k log(n/k + 1)) for k entries
/// kept. Each adds the cost of `combine` on the values it combines, which
/// is O(1) for numbers and more for values that are themselves containers.
#pragma once

#include <compare>
#include <concepts>
#include <type_traits>
#include <utility>

#include "augmented/augmented.hpp"
#include "augmented/query.hpp"
#include "map.hpp"
#include "set.hpp"

namespace joinery {

/// A persistent ordered map whose records keep the augmented values of
/// their subtrees: the `map` of the augmented scheme, with every member and
/// operation of a map, and the queries of this header.
///
/// \tparam Augmentation the values kept and how they combine
///   (augmented/augmented.hpp): its `value_type`, `of(key, value)` for one
///   entry, an associative `combine(a, b)` and its `identity()`.
/// \tparam Balance the scheme that shapes the trees, as for `map`.
template <class Key, class Value, class Augmentation, class Compare = std::compare_three_way, class Storage = pooled,
          class Balance = avl>
using augmented_map = map<Key, Value, Compare, Storage, augmented<Augmentation, Balance>>;

/// A persistent ordered set whose records keep the augmented values of
/// their subtrees, the augmentation giving the value of one key by
/// `of(key)`: the `tree` of the augmented scheme.
template <class Key, class Augmentation, class Compare = std::compare_three_way, class Storage = pooled,
          class Balance = avl>
using augmented_set = tree<Key, Compare, Storage, augmented<Augmentation, Balance>>;

namespace detail {

// A set or a map of an augmented scheme.
template <class Container>
concept augmented_container = requires {
  typename Container::balance_type;
}
&&is_augmented<typename Container::balance_type>::value &&
    (std::is_same_v<Container, tree<typename Container::key_type, typename Container::key_order,
                                    typename Container::storage_type, typename Container::balance_type>> ||
     std::is_same_v<Container,
                    map<typename Container::key_type, typename Container::mapped_type, typename Container::key_order,
                        typename Container::storage_type, typename Container::balance_type>>);

// The tree of a container's elements: a set itself, a map's entries.
template <class Container>
[[nodiscard]] const auto& elements_of(const Container& c) noexcept {
  if constexpr (requires { c.entries(); }) {
    return c.entries();
  } else {
    return c;
  }
}

template <class Container>
using elements_type = std::remove_cvref_t<decltype(elements_of(std::declval<const Container&>()))>;

// What a bound of a container's queries takes: a key, or a probe as the
// look-ups take it.
template <class Probe, class Container>
concept bound_of = probe_order<typename Container::key_order, Probe, typename Container::key_type>;

template <class Container, class Probe>
[[nodiscard]] decltype(auto) bound_key(const Probe& probe) {
  return probe_key<typename Container::key_order, typename Container::key_type>(probe);
}

}  // namespace detail

/// The augmented values of an augmented set or map.
template <detail::augmented_container Container>
using augmented_value_t = typename Container::balance_type::value_type;

/// \name Queries of augmented maps and sets
/// They read the augmented values that the records keep, so that a whole
/// subtree is taken in at once. Bounds are keys, or probes as for the
/// look-ups; values are combined in ascending key order. They throw what
/// the comparison, the augmentation and the functions given throw, and
/// `augmented_filter` what the storage throws; the container is left as it
/// was.
///@{

/// The combination of the values of every entry: the root's augmented
/// value, or the identity when empty. O(1).
template <detail::augmented_container Container>
[[nodiscard]] augmented_value_t<Container> augmented_value(const Container& c) {
  return detail::augmented_of(detail::elements_of(c));
}

/// The combination of the values of the entries whose keys are in
/// [lo, hi): the identity when none is (when `hi` is not above `lo`).
/// O(log n): the record where the two bounds' paths part, and on each path
/// below it the records in the range with their subtrees on the range's
/// side.
template <detail::augmented_container Container, detail::bound_of<Container> Low, detail::bound_of<Container> High>
[[nodiscard]] augmented_value_t<Container> augmented_range(const Container& c, const Low& lo, const High& hi) {
  return detail::augmented_range(detail::elements_of(c), detail::bound_key<Container>(lo),
                                 detail::bound_key<Container>(hi));
}

/// The combination of the values of the entries whose keys are below
/// `hi`. O(log n).
template <detail::augmented_container Container, detail::bound_of<Container> High>
[[nodiscard]] augmented_value_t<Container> augmented_below(const Container& c, const High& hi) {
  return detail::augmented_below<detail::elements_type<Container>>(detail::elements_of(c).get(),
                                                                   detail::bound_key<Container>(hi));
}

/// The combination of the values of the entries whose keys are above
/// `lo`. O(log n).
template <detail::augmented_container Container, detail::bound_of<Container> Low>
[[nodiscard]] augmented_value_t<Container> augmented_above(const Container& c, const Low& lo) {
  return detail::augmented_from<true, detail::elements_type<Container>>(detail::elements_of(c).get(),
                                                                        detail::bound_key<Container>(lo));
}

/// Calls `whole(value)` with the augmented value of each largest subtree
/// whose keys all lie in [lo, hi), and `entry(e)` with each other entry
/// (key, for a set) in the range: O(log n) calls, which together take in
/// every entry of the range once, in no particular order. For augmented
/// values that are costly to combine (containers), the caller asks each
/// piece what it needs instead: a count of points in a box from the sets of
/// their second coordinates, O(log n) such pieces.
template <detail::augmented_container Container, detail::bound_of<Container> Low, detail::bound_of<Container> High,
          class Whole, class Entry>
void visit_range(const Container& c, const Low& lo, const High& hi, Whole&& whole, Entry&& entry) {
  detail::visit_range(detail::elements_of(c), detail::bound_key<Container>(lo), detail::bound_key<Container>(hi), whole,
                      entry);
}

/// The entries whose own values satisfy `keep`, a predicate on augmented
/// values that holds of a combination exactly when it holds of one of the
/// values combined (a maximum above a bound, a sum of counts that is not
/// zero): every subtree whose augmented value it rejects is passed over
/// whole, and a subtree that it keeps whole is shared as it is. O(k log(n/k
/// + 1)) for k entries kept; the container itself when every entry is kept.
/// `keep` is called on the value of each subtree reached and of each entry
/// whose subtree it holds of.
template <class Keep, detail::augmented_container Container>
requires std::predicate < Keep&, const augmented_value_t<Container>
& > [[nodiscard]] Container augmented_filter(Keep&& keep, const Container& c) {
  return Container(detail::augmented_filter(keep, detail::elements_of(c)));
}

/// The first entry at which the combination of the values of the entries
/// up to it, itself included, satisfies `reached`, or end() when none does:
/// weighted selection, the entry at which a running sum reaches a bound.
/// `reached` must hold of that running combination from some entry on,
/// if at all (a sum of values that are never negative reaching a bound).
/// One descent, O(log n); the iterator is the container's, valid as
/// theirs are.
template <class Reached, detail::augmented_container Container>
requires std::predicate < Reached&, const augmented_value_t<Container>
& > [[nodiscard]] typename Container::iterator first_where(Reached&& reached, const Container& c) {
  auto at = c.end();
  detail::descend_to_first(at, detail::elements_of(c).get(),
                           detail::prefix_reaching<detail::elements_type<Container>, Reached>{reached});
  return at;
}
///@}

}  // namespace joinery
