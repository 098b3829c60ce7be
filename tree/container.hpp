/// \file
/// The container interface of `joinery::tree` (declared, and documented, in
/// node.hpp): construction from keys, iteration, look-ups, positions and
/// updates by member; and equality and order of whole trees.
///
/// Look-ups and positions are each one descent from the root, O(log n) on a
/// balanced tree; updates are those of the set header (`add`, `remove`,
/// `split_at_gen` with the scheme's join).
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "algebra.hpp"
#include "detail/raise.hpp"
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
// from it, and the declarations in node.hpp carry the documentation.
/// \cond

// ------------------------------------------------------------ construction

template <class Key, class Compare, class Storage, class Balance>
tree<Key, Compare, Storage, Balance>::tree(std::initializer_list<Key> keys) : tree(keys.begin(), keys.end()) {}

template <class Key, class Compare, class Storage, class Balance>
template <class InputIterator, class Sentinel>
requires requires(InputIterator i, Sentinel s) {
  Key(*i);
  ++i;
  i != s;
}
tree<Key, Compare, Storage, Balance>::tree(InputIterator first, Sentinel last)
    : tree(detail::build_from<tree>(std::move(first), std::move(last))) {}

// ------------------------------------------------------------ iteration

template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::begin() const -> iterator {
  iterator at(root_);
  if (root_ != nullptr) {
    at.path_.push(root_, false);
    at.descend_left();
  }
  return at;
}

template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::end() const noexcept -> iterator {
  return iterator(root_);
}

template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::rbegin() const -> reverse_iterator {
  return reverse_iterator(--end());
}

template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::rend() const noexcept -> reverse_iterator {
  return reverse_iterator(end());
}

// ------------------------------------------------------------ look-ups

template <class Key, class Compare, class Storage, class Balance>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
bool tree<Key, Compare, Storage, Balance>::contains(const Probe& probe) const {
  return detail::holds<Compare>(root_, detail::probe_key<Compare, Key>(probe));
}

// The descents below build an iterator's path as they go and cut it back to
// the record they settle on.

template <class Key, class Compare, class Storage, class Balance>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto tree<Key, Compare, Storage, Balance>::find(const Probe& probe) const -> iterator {
  using order = detail::order<Compare>;
  const auto& key = detail::probe_key<Compare, Key>(probe);
  iterator at(root_);
  bool right = false;
  for (const record* r = root_; r != nullptr;) {
    at.path_.push(r, right);
    const auto way = order::compare(key, r->key);
    if (way == 0) return at;
    right = way > 0;
    r = right ? r->right.get() : r->left.get();
  }
  return end();
}

namespace detail {

// The path to the first key for which `stop(key)` holds, in a tree in which
// it holds from some key on: the last record passed where the descent went
// left, or where it holds.
template <class Iterator, class Record, class Stop>
void descend_to_first(Iterator& at, const Record* r, Stop stop) {
  std::size_t settled = 0;
  bool right = false;
  while (r != nullptr) {
    at.path_.push(r, right);
    right = !stop(r->key);
    if (!right) settled = at.path_.depth();
    r = right ? r->right.get() : r->left.get();
  }
  at.path_.cut(settled);
}

}  // namespace detail

template <class Key, class Compare, class Storage, class Balance>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto tree<Key, Compare, Storage, Balance>::lower_bound(const Probe& probe) const -> iterator {
  const auto& key = detail::probe_key<Compare, Key>(probe);
  iterator at(root_);
  detail::descend_to_first(at, root_, [&key](const Key& k) { return !detail::order<Compare>::greater(key, k); });
  return at;
}

template <class Key, class Compare, class Storage, class Balance>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto tree<Key, Compare, Storage, Balance>::upper_bound(const Probe& probe) const -> iterator {
  const auto& key = detail::probe_key<Compare, Key>(probe);
  iterator at(root_);
  detail::descend_to_first(at, root_, [&key](const Key& k) { return detail::order<Compare>::less(key, k); });
  return at;
}

template <class Key, class Compare, class Storage, class Balance>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto tree<Key, Compare, Storage, Balance>::equal_range(const Probe& key) const -> std::pair<iterator, iterator> {
  return {lower_bound(key), upper_bound(key)};
}

template <class Key, class Compare, class Storage, class Balance>
const Key& tree<Key, Compare, Storage, Balance>::min() const {
  if (root_ == nullptr) detail::raise_out_of_range("joinery: min of an empty tree");
  const record* r = root_;
  while (r->left) r = r->left.get();
  return r->key;
}

template <class Key, class Compare, class Storage, class Balance>
const Key& tree<Key, Compare, Storage, Balance>::max() const {
  if (root_ == nullptr) detail::raise_out_of_range("joinery: max of an empty tree");
  const record* r = root_;
  while (r->right) r = r->right.get();
  return r->key;
}

// ------------------------------------------------------------ positions

// Each record passed on the right of the path adds itself and its left
// subtree to the keys below.
template <class Key, class Compare, class Storage, class Balance>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
auto tree<Key, Compare, Storage, Balance>::rank(const Probe& probe) const -> size_type {
  const auto& key = detail::probe_key<Compare, Key>(probe);
  size_type below = 0;
  for (const record* r = root_; r != nullptr;) {
    if (detail::order<Compare>::greater(key, r->key)) {
      below += r->left.size() + 1;
      r = r->right.get();
    } else {
      r = r->left.get();
    }
  }
  return below;
}

template <class Key, class Compare, class Storage, class Balance>
const Key& tree<Key, Compare, Storage, Balance>::nth(size_type i) const {
  if (i >= size()) detail::raise_out_of_range("joinery: nth past the last key");
  const record* r = root_;
  for (;;) {
    const size_type below = r->left.size();
    if (i == below) return r->key;
    if (i < below) {
      r = r->left.get();
    } else {
      i -= below + 1;
      r = r->right.get();
    }
  }
}

template <class Key, class Compare, class Storage, class Balance>
template <class Low, class High>
requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>) auto tree<
    Key, Compare, Storage, Balance>::count_range(const Low& lo, const High& hi) const -> size_type {
  const size_type from = rank(lo);
  const size_type to = rank(hi);
  return to > from ? to - from : 0;
}

template <class Key, class Compare, class Storage, class Balance>
template <class Low, class High>
requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>) auto tree<
    Key, Compare, Storage, Balance>::range(const Low& lo, const High& hi) const -> detail::key_range<tree> {
  const size_type count = count_range(lo, hi);
  iterator first = lower_bound(lo);
  if (count == 0) return {first, first, 0};
  return {std::move(first), lower_bound(hi), count};
}

// ------------------------------------------------------------ updates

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

template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::split_at(size_type i) const -> std::pair<tree, tree> {
  if (i == 0) return {tree{}, *this};
  if (i >= size()) return {*this, tree{}};
  return split_at_gen(detail::join_of<tree>, *this, i);
}

template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::take(size_type i) const -> tree {
  return split_at(i).first;
}

template <class Key, class Compare, class Storage, class Balance>
auto tree<Key, Compare, Storage, Balance>::drop(size_type i) const -> tree {
  return split_at(i).second;
}

/// \endcond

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
