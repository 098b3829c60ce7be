/// \file
/// The container interface of sets and maps: the members of
/// `ordered_container` (declared, and documented, in ordered_container.hpp),
/// which sets and maps share, and those of `joinery::tree` (in node.hpp):
/// construction from keys, the updates by key, the deduction guides;
/// and equality and order of whole trees.
///
/// Look-ups and positions are each one descent from the root, O(log n) on a
/// balanced tree; updates are those of the set header (`add`, `remove`,
/// `split_at_gen`, `merge` and `union_gen` with the scheme's join).
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "algebra.hpp"
#include "detail/prefetch.hpp"
#include "detail/raise.hpp"
#include "detail/select.hpp"
#include "detail/steer.hpp"
#include "engines/build.hpp"
#include "engines/in_order.hpp"
#include "engines/iterator.hpp"
#include "node.hpp"
#include "order.hpp"
#include "query.hpp"
#include "split.hpp"

namespace joinery {

// The members' definitions. Doxygen fails to match several of them (the
// templates with constraints, and those with a reference qualifier before a
// trailing return type) to their declarations, and warns: they are hidden
// from it, and the declarations in ordered_container.hpp and node.hpp carry
// the documentation.
/// \cond

// ------------------------------------------------------------ size

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::size() const noexcept -> size_type {
  const auto* root = tree_of().get();
  return root != nullptr ? root->size : 0;
}

template <class Derived, class Tree, class Key, class Compare, class Element>
bool ordered_container<Derived, Tree, Key, Compare, Element>::empty() const noexcept {
  return tree_of().get() == nullptr;
}

// ------------------------------------------------------------ iteration

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::begin() const -> iterator {
  return iterator::least_of(tree_of().get());
}

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::end() const noexcept -> iterator {
  return iterator(tree_of().get());
}

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::rbegin() const -> reverse_iterator {
  return reverse_iterator(--end());
}

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::rend() const noexcept -> reverse_iterator {
  return reverse_iterator(end());
}

// ------------------------------------------------------------ look-ups

// The probes are compared with the elements by the tree's own order: the
// container's for a set, that of entries by their keys for a map, which
// takes the same probes.

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
bool ordered_container<Derived, Tree, Key, Compare, Element>::contains(const Probe& probe) const {
  return detail::holds<typename Tree::key_order>(tree_of().get(), detail::probe_key<Compare, Key>(probe));
}

namespace detail {

// How many elements of the tree under `r` come before the first for which
// `stop(element)` holds, in a tree in which it holds from some element on.
template <class Record, class Stop>
[[nodiscard]] std::size_t count_before(const Record* r, Stop stop) {
  std::size_t below = 0;
  while (r != nullptr) {
    if (stop(r->key)) {
      r = r->left.get();
    } else {
      below += r->left.size() + 1;
      r = r->right.get();
    }
  }
  return below;
}

}  // namespace detail

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto ordered_container<Derived, Tree, Key, Compare, Element>::count(const Probe& probe) const -> size_type {
  const auto& key = detail::probe_key<Compare, Key>(probe);
  // Keys are never equivalent to one another, so a key is equivalent to
  // one at most; a probe of another type may be equivalent to a run of them.
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(key)>, Key>) {
    return contains(key) ? 1 : 0;
  } else {
    using order = detail::order<typename Tree::key_order>;
    const auto* root = tree_of().get();
    const size_type below = detail::count_before(root, [&key](const Element& e) { return !order::greater(key, e); });
    const size_type not_above = detail::count_before(root, [&key](const Element& e) { return order::less(key, e); });
    return not_above - below;
  }
}

// The descents below are searches of a lower bound (detail::first_from),
// the given key compared first; `find` tests the record it settles on at
// the end.

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto ordered_container<Derived, Tree, Key, Compare, Element>::find(const Probe& probe) const -> iterator {
  using order = detail::order<typename Tree::key_order>;
  const auto& key = detail::probe_key<Compare, Key>(probe);
  iterator at = detail::first_from<iterator, typename Tree::key_order, false>(tree_of().get(), key);
  if (at.at_ != nullptr && order::less(key, at.at_->key)) at.at_ = nullptr;
  return at;
}

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto ordered_container<Derived, Tree, Key, Compare, Element>::lower_bound(const Probe& probe) const -> iterator {
  const auto& key = detail::probe_key<Compare, Key>(probe);
  return detail::first_from<iterator, typename Tree::key_order, false>(tree_of().get(), key);
}

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto ordered_container<Derived, Tree, Key, Compare, Element>::upper_bound(const Probe& probe) const -> iterator {
  const auto& key = detail::probe_key<Compare, Key>(probe);
  return detail::first_from<iterator, typename Tree::key_order, true>(tree_of().get(), key);
}

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto ordered_container<Derived, Tree, Key, Compare, Element>::equal_range(const Probe& key) const
    -> std::pair<iterator, iterator> {
  return {lower_bound(key), upper_bound(key)};
}

template <class Derived, class Tree, class Key, class Compare, class Element>
const Element& ordered_container<Derived, Tree, Key, Compare, Element>::min() const {
  const auto* r = tree_of().get();
  if (r == nullptr) detail::raise_out_of_range("joinery: min of an empty tree");
  while (r->left) r = r->left.get();
  return r->key;
}

template <class Derived, class Tree, class Key, class Compare, class Element>
const Element& ordered_container<Derived, Tree, Key, Compare, Element>::max() const {
  const auto* r = tree_of().get();
  if (r == nullptr) detail::raise_out_of_range("joinery: max of an empty tree");
  while (r->right) r = r->right.get();
  return r->key;
}

// ------------------------------------------------------------ positions

// Each record passed on the right of the path adds itself and its left
// subtree to the keys below. Both descents choose their side by
// conditional moves, as the look-ups do: a branch on the comparison would
// be mispredicted at every other level.
template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto ordered_container<Derived, Tree, Key, Compare, Element>::rank(const Probe& probe) const -> size_type {
  using record = typename Tree::record;
  const auto& key = detail::probe_key<Compare, Key>(probe);
  size_type below = 0;
  const record* unused = nullptr;
  for (const record* r = tree_of().get(); r != nullptr;) {
    detail::prefetch_record(r->left.get());
    detail::prefetch_record(r->right.get());
    const auto step = detail::steer<typename Tree::key_order, false, true>(key, r, unused, r);
    // The step's mark says whether it went right.
    below += (step.mark & 1) * (r->left.size() + 1);
    r = step.next;
  }
  return below;
}

template <class Derived, class Tree, class Key, class Compare, class Element>
const Element& ordered_container<Derived, Tree, Key, Compare, Element>::nth(size_type i) const {
  if (i >= size()) detail::raise_out_of_range("joinery: nth past the last key");
  const auto* r = tree_of().get();
  for (;;) {
    detail::prefetch_record(r->left.get());
    detail::prefetch_record(r->right.get());
    const size_type below = r->left.size();
    if (i == below) return r->key;
    const bool right = i > below;
    i -= right ? below + 1 : 0;
    r = detail::select(right, r->right.get(), r->left.get());
  }
}

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Low, class High>
requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>) auto ordered_container<
    Derived, Tree, Key, Compare, Element>::count_range(const Low& lo, const High& hi) const -> size_type {
  const size_type from = rank(lo);
  const size_type to = rank(hi);
  return to > from ? to - from : 0;
}

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Low, class High>
requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>) auto ordered_container<
    Derived, Tree, Key, Compare, Element>::range(const Low& lo, const High& hi) const& -> detail::key_range<Tree> {
  const size_type count = count_range(lo, hi);
  iterator first = lower_bound(lo);
  if (count == 0) return {first, first, 0};
  return {std::move(first), lower_bound(hi), count};
}

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class Low, class High>
requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>) auto ordered_container<
    Derived, Tree, Key, Compare, Element>::range(const Low& lo, const High& hi) && -> detail::key_range<Tree> {
  detail::key_range<Tree> view = std::as_const(*this).range(lo, hi);
  return {view.begin(), view.end(), view.size(), static_cast<Derived&&>(*this).as_tree()};
}

// ------------------------------------------------------------ updates by position and by range

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::split_at(size_type i) const
    -> std::pair<Derived, Derived> {
  const Tree& t = tree_of();
  if (i == 0) return {Derived{}, Derived(t)};
  if (i >= size()) return {Derived(t), Derived{}};
  auto [front, back] = split_at_gen(detail::join_of<Tree>, t, i);
  return {Derived(std::move(front)), Derived(std::move(back))};
}

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::take(size_type i) const -> Derived {
  return std::move(split_at(i).first);
}

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::drop(size_type i) const -> Derived {
  return std::move(split_at(i).second);
}

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::erase(const_iterator at) const -> Derived {
  return static_cast<const Derived&>(*this).erase(detail::ordered_part<typename Tree::key_order>(*at));
}

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::erase(const_iterator first, const_iterator last) const
    -> Derived {
  const Tree& t = tree_of();
  const size_type from = first.index();
  const size_type to = last.index();
  if (from >= to) return Derived(t);
  const auto& join = detail::join_of<Tree>;
  auto [front, rest] = detail::split_at_position(join, t, from);
  auto [gone, back] = detail::split_at_position(join, std::move(rest), to - from);
  return Derived(merge(join, std::move(front), std::move(back)));
}

template <class Derived, class Tree, class Key, class Compare, class Element>
template <class InputIterator, class Sentinel>
requires requires(InputIterator i, Sentinel s) {
  Element(*i);
  ++i;
  i != s;
}
auto ordered_container<Derived, Tree, Key, Compare, Element>::insert(InputIterator first, Sentinel last) const
    -> Derived {
  return Derived(
      union_gen(detail::join_of<Tree>, detail::build_from<Tree>(std::move(first), std::move(last)), tree_of()));
}

template <class Derived, class Tree, class Key, class Compare, class Element>
auto ordered_container<Derived, Tree, Key, Compare, Element>::insert(std::initializer_list<Element> elements) const
    -> Derived {
  return insert(elements.begin(), elements.end());
}

// ------------------------------------------------------------ the set's construction

namespace detail {

// The order given to a constructor is only checked: it carries no state.
template <class Compare>
void check_stateless_order() {
  static_assert(std::is_empty_v<Compare>,
                "joinery: a comparison given to a constructor must carry no state (an empty class): the tree uses "
                "one default-constructed wherever it compares, and would not keep the one given");
}

}  // namespace detail

template <class Key, class Compare, class Storage, class Balance>
template <class Order>
requires detail::names_order<Order, Compare> tree<Key, Compare, Storage, Balance>::tree(const Order&)
noexcept { detail::check_stateless_order<Compare>(); }

template <class Key, class Compare, class Storage, class Balance>
tree<Key, Compare, Storage, Balance>::tree(std::initializer_list<Key> keys) : tree(keys.begin(), keys.end()) {}

template <class Key, class Compare, class Storage, class Balance>
template <class Order>
requires detail::names_order<Order, Compare> tree<Key, Compare, Storage, Balance>::tree(std::initializer_list<Key> keys,
                                                                                        const Order&)
    : tree(keys.begin(), keys.end()) {
  detail::check_stateless_order<Compare>();
}

template <class Key, class Compare, class Storage, class Balance>
template <class InputIterator, class Sentinel>
requires requires(InputIterator i, Sentinel s) {
  Key(*i);
  ++i;
  i != s;
}
tree<Key, Compare, Storage, Balance>::tree(InputIterator first, Sentinel last)
    : tree(detail::build_from<tree>(std::move(first), std::move(last))) {}

template <class Key, class Compare, class Storage, class Balance>
template <class InputIterator, class Sentinel, class Order>
requires detail::names_order<Order, Compare> && requires(InputIterator i, Sentinel s) {
  Key(*i);
  ++i;
  i != s;
}
tree<Key, Compare, Storage, Balance>::tree(InputIterator first, Sentinel last, const Order&)
    : tree(detail::build_from<tree>(std::move(first), std::move(last))) {
  detail::check_stateless_order<Compare>();
}

// ------------------------------------------------------------ the set's updates by key

template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::insert(const Key& key) const& -> tree {
  return add(key, *this);
}
template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::insert(const Key& key) && -> tree {
  return add(key, std::move(*this));
}
template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::erase(const Key& key) const& -> tree {
  return remove(key, *this);
}
template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::erase(const Key& key) && -> tree {
  return remove(key, std::move(*this));
}

/// \endcond

// ------------------------------------------------------------ deduction

namespace detail {

// What an iterator's `*` gives, as a value: its `value_type` where it
// names one (a pointer has none), the type of `*it` otherwise. <iterator>,
// whose iter_value_t says the same, would more than double what a user of
// the set header parses.
template <class Iterator>
struct iterated {
  using type = std::remove_cvref_t<decltype(*std::declval<Iterator&>())>;
};
template <class Iterator>
requires requires { typename Iterator::value_type; }
struct iterated<Iterator> {
  using type = std::remove_cv_t<typename Iterator::value_type>;
};
template <class Iterator>
using iterated_t = typename iterated<Iterator>::type;

}  // namespace detail

/// `tree(first, last)` is the set of what the iterators give, as for
/// `std::set`; a braced list deduces its own.
template <class InputIterator, class Sentinel>
requires requires(InputIterator i) {
  ++i;
  *i;
}
tree(InputIterator, Sentinel)->tree<detail::iterated_t<InputIterator>>;
/// `tree(first, last, comparison)`, of the order given (or of the order a
/// `key_compare` was made from).
template <class InputIterator, class Sentinel, class Order>
requires requires(InputIterator i) {
  ++i;
  *i;
}
tree(InputIterator, Sentinel, Order)->tree<detail::iterated_t<InputIterator>, detail::order_named_t<Order>>;
/// `tree({k...}, comparison)`, of the order given.
template <class Key, class Order>
tree(std::initializer_list<Key>, Order) -> tree<Key, detail::order_named_t<Order>>;

// ------------------------------------------------------------ values

namespace detail {

// The three-way order of two keys by their own <=>, or by their < where
// they have no <=>: what std::set's <=> uses for its elements.
template <class Key>
[[nodiscard]] auto synth_three_way(const Key& a, const Key& b) {
  if constexpr (std::three_way_comparable<Key>) {
    return a <=> b;
  } else {
    if (a < b) return std::weak_ordering::less;
    if (b < a) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
  }
}

}  // namespace detail

/// Whether two trees hold equal keys (by the keys' `==`, not by `Compare`)
/// in the same order, whatever their shapes: O(1) when they are the very
/// same tree or their sizes differ, and otherwise a walk of both, key by
/// key, to the first difference, O(n) at most. Throws what the keys' `==`
/// throws; on a tree deeper than a balanced tree can be (made with `node`)
/// the walk allocates, and may also throw `std::bad_alloc`.
template <class Key, class Compare, class Storage, class Balance>
requires std::equality_comparable<Key>
[[nodiscard]] bool operator==(const tree<Key, Compare, Storage, Balance>& a,
                              const tree<Key, Compare, Storage, Balance>& b) {
  if (a.get() == b.get()) return true;
  if (a.size() != b.size()) return false;
  detail::in_order<tree<Key, Compare, Storage, Balance>> x(a);
  detail::in_order<tree<Key, Compare, Storage, Balance>> y(b);
  for (const Key* k = x.next(); k != nullptr; k = x.next()) {
    if (!(*k == *y.next())) return false;
  }
  return true;
}

/// The lexicographic order of the two key sequences, as `std::set` has it:
/// by the keys' `<=>`, or by their `<` where they have no `<=>` (a
/// `std::weak_ordering` then). Equivalent at once when both are the very
/// same tree; otherwise a walk of both to the first difference, O(n) at
/// most, throwing as `==` does.
template <class Key, class Compare, class Storage, class Balance>
requires requires(const Key& k) { k < k; } || std::three_way_comparable<Key>
[[nodiscard]] auto operator<=>(const tree<Key, Compare, Storage, Balance>& a,
                               const tree<Key, Compare, Storage, Balance>& b) {
  using result = decltype(detail::synth_three_way(std::declval<const Key&>(), std::declval<const Key&>()));
  if (a.get() == b.get()) return result::equivalent;
  detail::in_order<tree<Key, Compare, Storage, Balance>> x(a);
  detail::in_order<tree<Key, Compare, Storage, Balance>> y(b);
  for (;;) {
    const Key* p = x.next();
    const Key* q = y.next();
    if (p == nullptr) return q == nullptr ? result::equivalent : result::less;
    if (q == nullptr) return result::greater;
    if (const auto order = detail::synth_three_way(*p, *q); order != 0) return order;
  }
}

}  // namespace joinery
