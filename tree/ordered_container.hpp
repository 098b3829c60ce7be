/// \file
/// `ordered_container`, the face of a C++ container that sets and maps
/// share: their member types, iteration, size, look-ups, positions, the
/// updates by position and by range, and swapping, each written once over
/// the tree that holds the elements. A set is the tree of its keys; a map
/// is the tree of its entries ordered by their keys. The set and the map
/// add only what differs: how an element is made from what an update is
/// given (a key, a key with a value), and their constructors.
///
/// Look-ups and positions are each one descent from the root, O(log n) on a
/// balanced tree; the definitions are in container.hpp, which the set and
/// map headers include.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "order.hpp"

namespace joinery {

namespace detail {
template <class Tree>
class tree_iterator;
template <class Tree>
class reverse_tree_iterator;
template <class Tree>
class key_range;

// The order of a map's entries by their keys alone, as std code compares a
// map's elements (`value_comp()`).
template <class Entry, class KeyLess>
struct entry_less {
  [[nodiscard]] bool operator()(const Entry& a, const Entry& b) const { return KeyLess{}(a.first, b.first); }
};
}  // namespace detail

/// The container face of a set or a map, in the manner of a `std::set` or
/// a `std::map` that never changes: a const, bidirectional range of its
/// elements in ascending order of their keys, with its size, the look-ups
/// of the standard containers, positions, and updates that return a new
/// container and leave this one as it was.
///
/// It is the base of the container `Derived` (`tree`, `map`), which holds
/// the tree of its elements, gives it to this base by a member
/// `as_tree()` (on a const container, and on one handed over), is made
/// from such a tree by `Derived(tree)`, and has an `erase(key)`, which
/// `erase(iterator)` calls. A container of another kind (a map that keeps
/// more in its records) derives from it in the same way.
///
/// \tparam Derived the container.
/// \tparam Tree the tree of its elements: `Derived` itself for a set, the
///   tree of the entries for a map.
/// \tparam Key the keys that look-ups take.
/// \tparam Compare how keys are ordered (order.hpp): a three-way comparison
///   or a less-than.
/// \tparam Element the elements: the keys of a set, the entries of a map.
///
/// \headerfile ordered_container.hpp <joinery/set.hpp>
template <class Derived, class Tree, class Key, class Compare, class Element>
class ordered_container {
 public:
  /// \name Member types
  /// Those of a standard container. Elements are reached only through
  /// const references: a container never hands out an element to change.
  ///@{
  using key_type = Key;                           ///< The keys.
  using value_type = Element;                     ///< The elements: the keys of a set, the entries of a map.
  using key_order = Compare;                      ///< The order of the keys, as given: three-way or a less-than.
  using key_compare = detail::key_less<Compare>;  ///< `key_order` as the less-than of std code.
  /// The order of the elements as a less-than (`key_compare` for a set; for
  /// a map, entries by their keys).
  using value_compare =
      std::conditional_t<std::is_same_v<Element, Key>, key_compare, detail::entry_less<Element, key_compare>>;
  using size_type = std::size_t;           ///< Counts of elements.
  using difference_type = std::ptrdiff_t;  ///< Distances between iterators.
  using reference = const Element&;        ///< An element, as the iterators give it.
  using const_reference = const Element&;  ///< The same as `reference`.
  using pointer = const Element*;          ///< A pointer to an element.
  using const_pointer = const Element*;    ///< The same as `pointer`.
  ///@}
  /// \name Iterators
  /// Const, bidirectional iterators over the elements in ascending order
  /// (and, for the reverse ones, descending); the container models
  /// `std::ranges::bidirectional_range` and `common_range`.
  ///
  /// Iterators hold raw references into the records: they stay valid for as
  /// long as some tree holds the records they were made from, which the
  /// container they came from does for as long as it lives, unchanged
  /// (assigning another container to it, or handing it over to an update
  /// with `std::move`, may free those records). An iterator keeps its path
  /// from the root, so a step is O(1) amortised and O(height) at worst, on
  /// a tree of any shape, without recursion. On a tree no deeper than a
  /// balanced tree can be, the path stays inside the iterator and neither a
  /// step nor a copy allocates; on a deeper one (made with `node`) the path
  /// moves to the heap, doubling as it grows, so that a walk allocates a
  /// few times and may throw `std::bad_alloc`. Iterators of one container
  /// compare equal when they stand on the same element; end() and rend()
  /// are not to be dereferenced.
  ///@{
  using iterator = detail::tree_iterator<Tree>;                  ///< Ascending.
  using const_iterator = iterator;                               ///< The same as `iterator`.
  using reverse_iterator = detail::reverse_tree_iterator<Tree>;  ///< Descending.
  using const_reverse_iterator = reverse_iterator;               ///< The same as `reverse_iterator`.
  ///@}

  /// The number of elements, stored in the root: O(1).
  [[nodiscard]] size_type size() const noexcept;
  /// Whether the container holds no element. O(1).
  [[nodiscard]] bool empty() const noexcept;
  /// The most elements a container can hold, 4294967295 (the record's
  /// 32-bit count).
  [[nodiscard]] static constexpr size_type max_size() noexcept { return UINT32_MAX; }

  /// \name Iteration
  /// The elements in ascending order; `--end()` is the greatest, and the
  /// reverse iterators go from it down. On an empty container begin() ==
  /// end(). The ends are O(1); begin() and rbegin() descend to the least or
  /// the greatest element, O(log n). The member types tell how long
  /// iterators stay valid and when they may allocate.
  ///@{

  /// The least element (end() when empty).
  [[nodiscard]] iterator begin() const;
  /// Past the greatest element.
  [[nodiscard]] iterator end() const noexcept;
  /// begin(), as a const iterator.
  [[nodiscard]] iterator cbegin() const { return begin(); }
  /// end(), as a const iterator.
  [[nodiscard]] iterator cend() const noexcept { return end(); }
  /// The greatest element, going down (rend() when empty).
  [[nodiscard]] reverse_iterator rbegin() const;
  /// Past the least element, going down.
  [[nodiscard]] reverse_iterator rend() const noexcept;
  /// rbegin(), as a const iterator.
  [[nodiscard]] reverse_iterator crbegin() const { return rbegin(); }
  /// rend(), as a const iterator.
  [[nodiscard]] reverse_iterator crend() const noexcept { return rend(); }
  ///@}

  /// \name Look-ups
  /// One descent from the root, O(log n), with a key or, for a transparent
  /// `Compare`, with anything it orders against the keys (a
  /// `std::string_view` for `std::string` keys, found without making a
  /// string), or with anything that converts to a key (one key is then made
  /// from it). They make no record and no element, and throw only what the
  /// comparison (or making that key) throws, and, for those returning
  /// iterators, `std::bad_alloc` as iterators may.
  ///@{

  /// Whether an element whose key is equivalent to `key` is in the
  /// container.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] bool contains(const Probe& key) const;
  /// How many elements have a key equivalent to `key`: 0 or 1 for a key,
  /// and for a probe of another type, which a transparent comparison may
  /// find equivalent to several keys, the number of those (two descents).
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] size_type count(const Probe& key) const;
  /// The iterator on the element whose key is equivalent to `key`, or
  /// end(). Of several (for a probe of another type), one of them.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator find(const Probe& key) const;
  /// The first element whose key is not below `key`, or end().
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator lower_bound(const Probe& key) const;
  /// The first element whose key is above `key`, or end().
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator upper_bound(const Probe& key) const;
  /// lower_bound(key) and upper_bound(key): the elements whose keys are
  /// equivalent to `key`.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] std::pair<iterator, iterator> equal_range(const Probe& key) const;
  ///@}

  /// \name Least and greatest
  /// O(log n). The reference lives as long as the record holding the
  /// element.
  ///@{

  /// The least element. \throws std::out_of_range when empty.
  [[nodiscard]] const Element& min() const;
  /// The greatest element. \throws std::out_of_range when empty.
  [[nodiscard]] const Element& max() const;
  ///@}

  /// \name Positions
  /// One descent from the root, O(log n), counted from the sizes stored in
  /// the records. Bounds are probes, as for the look-ups.
  ///@{

  /// How many elements have keys below `key`, whether it is present or not.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] size_type rank(const Probe& key) const;
  /// The element with `i` elements below it. \throws std::out_of_range when
  /// i >= size().
  [[nodiscard]] const Element& nth(size_type i) const;
  /// How many elements have keys in [lo, hi): 0 when `hi` is not above
  /// `lo`.
  template <class Low = Key, class High = Key>
  requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>) [[nodiscard]] size_type
      count_range(const Low& lo, const High& hi) const;
  /// The elements whose keys are in [lo, hi), as a view with `begin()`,
  /// `end()`, `size()` and `empty()`: made in O(log n), its size() O(1), a
  /// walk over it O(log n + k) for k elements. Its iterators are the
  /// container's, valid as theirs are.
  template <class Low = Key, class High = Key>
  requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>)
      [[nodiscard]] detail::key_range<Tree> range(const Low& lo, const High& hi) const&;
  /// The same of a container about to die (a temporary, as in `for (int k :
  /// make_set().range(2, 5))`, or one handed over with `std::move`, which
  /// is left empty): the view holds the container's tree, so that its
  /// elements live as long as the view.
  template <class Low = Key, class High = Key>
  requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>)
      [[nodiscard]] detail::key_range<Tree> range(const Low& lo, const High& hi) &&;
  ///@}

  /// \name Updates by position
  /// Cut by the scheme's join in O(log n), each part sharing with this
  /// container what lies off the cut; this container is left as it was.
  /// They may throw `std::bad_alloc` and what copying an element throws.
  ///@{

  /// The first `i` elements and the others: (this container, empty) when
  /// i >= size(), and (empty, this container) when i is 0.
  [[nodiscard]] std::pair<Derived, Derived> split_at(size_type i) const;
  /// The first `i` elements (all of them when i >= size()).
  [[nodiscard]] Derived take(size_type i) const;
  /// All elements but the first `i` (none when i >= size()).
  [[nodiscard]] Derived drop(size_type i) const;
  /// The container without the element `at` stands on (not end()), as
  /// `erase` of its key makes it: O(log n).
  [[nodiscard]] Derived erase(const_iterator at) const;
  /// The container without the elements of [first, last), iterators of
  /// this container: the part before `first` merged with the part from
  /// `last` on, O(log n); this container itself when the range is empty.
  [[nodiscard]] Derived erase(const_iterator first, const_iterator last) const;
  ///@}

  /// \name Updates by range
  /// The elements of a range added: the range is built into a balanced
  /// tree, as the constructor from a range builds it, and united with this
  /// container, whose own element is kept for a key in both, as
  /// `std::set::insert` and `std::map::insert` keep it; of equivalent keys
  /// in the range, the first. O(k log k) for k elements in any order, O(k)
  /// in ascending order, plus O(k log(n/k + 1)) for the union, which shares
  /// with this container what `union_` shares. This container itself when
  /// the range is empty.
  ///@{

  /// The container with the elements of [first, last), an input range of
  /// anything an element is made from.
  template <class InputIterator, class Sentinel>
  requires requires(InputIterator i, Sentinel s) {
    Element(*i);
    ++i;
    i != s;
  }
  [[nodiscard]] Derived insert(InputIterator first, Sentinel last) const;
  /// The container with the elements of a braced list.
  [[nodiscard]] Derived insert(std::initializer_list<Element> elements) const;
  ///@}

  /// \name Observers
  /// The order carries no state: these are default-constructed.
  ///@{

  /// The order of the keys as a less-than: `key_comp()(a, b)` is whether
  /// `a` comes before `b`.
  [[nodiscard]] key_compare key_comp() const noexcept { return {}; }
  /// The order of the elements as a less-than.
  [[nodiscard]] value_compare value_comp() const noexcept { return {}; }
  ///@}

  /// This container becomes `other` and `other` this one: O(1), no record
  /// touched.
  void swap(Derived& other) noexcept {
    Derived& self = static_cast<Derived&>(*this);
    Derived was = std::move(self);
    self = std::move(other);
    other = std::move(was);
  }
  /// `swap(a, b)`, found for containers of any keys and comparisons.
  friend void swap(Derived& a, Derived& b) noexcept { a.swap(b); }

 protected:
  ordered_container() noexcept = default;

 private:
  [[nodiscard]] const Tree& tree_of() const noexcept { return static_cast<const Derived&>(*this).as_tree(); }
};

}  // namespace joinery
