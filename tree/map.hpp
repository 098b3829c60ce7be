// Persistent ordered maps: `map<Key, Value, Compare, Storage>`, a value
// type like `tree`, whose elements are entries, a key with its value
// (std::pair<Key, Value>, reached as const), one entry per key.
//
// A map is a tree of its entries ordered by their keys (`entries()`), and
// every change of which keys it holds is made as the set operations make
// it, with `join_avl`: split, join and merge, and the recursion of
// union_gen, inter_gen and diff_gen. So a map has exactly the shape that
// the set of its keys has when made by the same operations, and shares
// records as sets do: copies are one pointer, updates return new maps,
// build new records only along the paths they change and leave the maps
// given as they were. An update that changes nothing (insert of a present
// key, erase of an absent one) returns the map itself: compare
// `entries().get()`. Giving a present key a new value makes the records of
// its search path anew, with the same shape.
//
// Look-ups take a key or, for a transparent `Compare`, anything it orders
// against keys, and make no entry. Iteration gives the entries in ascending
// key order: for (const auto& [key, value] : m). A map is drawn as the tree
// of its entries, draw(printer, file, m.entries()), the printer given each
// entry.
//
// Updates copy the entries of the records they make anew, so they need
// copyable entries; a map of values that cannot be copied can still be
// built from entries moved in (a range of std::move_iterator), read,
// walked, mapped and folded.
//
// Costs, for maps of sizes m <= n: look-ups, positions and the updates by
// key are O(log n); union_with, inter and diff are O(m log(n/m + 1));
// iteration, map_values and fold are O(n); building from ascending keys is
// O(n), from keys in any order O(n log n).
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "detail/build.hpp"
#include "detail/entries.hpp"
#include "detail/in_order.hpp"
#include "detail/raise.hpp"
#include "set.hpp"

namespace joinery {

template <class Key, class Value, class Compare = std::compare_three_way, class Storage = pooled>
class map {
 public:
  using key_type = Key;
  using mapped_type = Value;
  using value_type = std::pair<Key, Value>;
  using key_compare = Compare;
  using storage_type = Storage;
  // The tree of the entries, ordered by their keys.
  using entries_type = tree<value_type, detail::by_key<Key, Value, Compare>, Storage>;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const value_type&;
  using const_reference = const value_type&;
  using pointer = const value_type*;
  using const_pointer = const value_type*;
  // As the tree's: valid for as long as the records they were made from
  // live, which they do for as long as the map they came from.
  using iterator = typename entries_type::iterator;
  using const_iterator = iterator;
  using reverse_iterator = typename entries_type::reverse_iterator;
  using const_reverse_iterator = reverse_iterator;

  // The empty map.
  constexpr map() noexcept = default;
  // The map of a tree of entries.
  explicit map(entries_type entries) noexcept : entries_(std::move(entries)) {}
  // The map of the entries given, built as a tree is from its keys: in O(n)
  // when the keys ascend, sorted first otherwise; of entries with
  // equivalent keys, the first is kept, as std::map keeps it.
  map(std::initializer_list<value_type> entries) : map(entries.begin(), entries.end()) {}
  template <class InputIterator, class Sentinel>
  requires requires(InputIterator i, Sentinel s) {
    value_type(*i);
    ++i;
    i != s;
  }
  map(InputIterator first, Sentinel last)
      : entries_(detail::build_from<entries_type>(std::move(first), std::move(last))) {}

  [[nodiscard]] const entries_type& entries() const noexcept { return entries_; }

  // Size, O(1).
  [[nodiscard]] size_type size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] static constexpr size_type max_size() noexcept { return entries_type::max_size(); }

  // The entries in ascending order of their keys.
  [[nodiscard]] iterator begin() const { return entries_.begin(); }
  [[nodiscard]] iterator end() const noexcept { return entries_.end(); }
  [[nodiscard]] iterator cbegin() const { return begin(); }
  [[nodiscard]] iterator cend() const noexcept { return end(); }
  [[nodiscard]] reverse_iterator rbegin() const { return entries_.rbegin(); }
  [[nodiscard]] reverse_iterator rend() const noexcept { return entries_.rend(); }
  [[nodiscard]] reverse_iterator crbegin() const { return rbegin(); }
  [[nodiscard]] reverse_iterator crend() const noexcept { return rend(); }

  // Look-ups, O(log n): iterators on entries, found by their keys.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] bool contains(const Probe& key) const {
    return entries_.contains(detail::probe_key<Compare, Key>(key));
  }
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] size_type count(const Probe& key) const { return contains(key) ? 1 : 0; }
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator find(const Probe& key) const { return entries_.find(detail::probe_key<Compare, Key>(key)); }
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator lower_bound(const Probe& key) const {
    return entries_.lower_bound(detail::probe_key<Compare, Key>(key));
  }
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator upper_bound(const Probe& key) const {
    return entries_.upper_bound(detail::probe_key<Compare, Key>(key));
  }
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] std::pair<iterator, iterator> equal_range(const Probe& key) const {
    return entries_.equal_range(detail::probe_key<Compare, Key>(key));
  }
  // The value of `key`; std::out_of_range when the key is not in the map.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] const Value& at(const Probe& key) const;
  // The entries of the least and the greatest key; std::out_of_range on the
  // empty map.
  [[nodiscard]] const value_type& min() const { return entries_.min(); }
  [[nodiscard]] const value_type& max() const { return entries_.max(); }

  // Positions, O(log n), as the tree's: rank(key), the keys below `key`;
  // nth(i), the entry with i keys below it (std::out_of_range when
  // i >= size()); the entries whose keys are in [lo, hi), counted and as a
  // view.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] size_type rank(const Probe& key) const { return entries_.rank(detail::probe_key<Compare, Key>(key)); }
  [[nodiscard]] const value_type& nth(size_type i) const { return entries_.nth(i); }
  template <class Low = Key, class High = Key>
  requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>) [[nodiscard]] size_type
      count_range(const Low& lo, const High& hi) const {
    return entries_.count_range(detail::probe_key<Compare, Key>(lo), detail::probe_key<Compare, Key>(hi));
  }
  template <class Low = Key, class High = Key>
  requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>)
      [[nodiscard]] auto range(const Low& lo, const High& hi) const {
    return entries_.range(detail::probe_key<Compare, Key>(lo), detail::probe_key<Compare, Key>(hi));
  }

  // Updates: each returns a new map (this one, when nothing changes) and
  // leaves this one as it was; on a map handed over, std::move(m).insert(k,
  // v), the records that only it held are taken apart instead of copied.
  // Keys and values are read before anything is taken apart, so they may
  // come from the very map handed over.
  //
  // insert: the entry (key, value) added when the key is absent; a present
  // key keeps its value and the map is returned itself, as std::map's
  // insert does.
  [[nodiscard]] map insert(const Key& key, const Value& value) const& { return map(inserted(entries_, key, value)); }
  [[nodiscard]] map insert(const Key& key, const Value& value) && {
    return map(inserted(std::move(entries_), key, value));
  }
  // insert_or_assign: the entry added, or a present key given `value` (the
  // key kept as stored). Values are not compared: a present key always
  // makes a new map.
  [[nodiscard]] map insert_or_assign(const Key& key, const Value& value) const& {
    return map(assigned(entries_, key, value));
  }
  [[nodiscard]] map insert_or_assign(const Key& key, const Value& value) && {
    return map(assigned(std::move(entries_), key, value));
  }
  // update: the value of a present key becomes f(its value); an absent key
  // is inserted with f(Value{}), as immer's map::update does, which is why
  // it needs a default-constructible value.
  template <class F>
  requires std::default_initializable<Value> && std::convertible_to<std::invoke_result_t<F&, const Value&>, Value>
  [[nodiscard]] map update(const Key& key, F&& f) const& { return map(updated(entries_, key, f)); }
  template <class F>
  requires std::default_initializable<Value> && std::convertible_to<std::invoke_result_t<F&, const Value&>, Value>
  [[nodiscard]] map update(const Key& key, F&& f) && { return map(updated(std::move(entries_), key, f)); }
  // erase: the entry of `key` removed; an absent key gives the map itself.
  [[nodiscard]] map erase(const Key& key) const& { return map(erased(entries_, key)); }
  [[nodiscard]] map erase(const Key& key) && { return map(erased(std::move(entries_), key)); }
  // The first i entries and the others, cut by the AVL join; take and drop
  // are each half of that.
  [[nodiscard]] std::pair<map, map> split_at(size_type i) const {
    auto [front, back] = entries_.split_at(i);
    return {map(std::move(front)), map(std::move(back))};
  }
  [[nodiscard]] map take(size_type i) const { return map(entries_.take(i)); }
  [[nodiscard]] map drop(size_type i) const { return map(entries_.drop(i)); }

 private:
  using record = typename entries_type::record;

  // The tree with an entry for `key`: add(entry, t), which is the split at
  // the key and the join of its halves around the entry that `absent()`
  // makes, when the key is not there; `present(path, record)` when it is,
  // given the search path that stopped on the record of the key. No entry
  // is made to search with.
  template <class Present, class Absent>
  static entries_type put(entries_type t, const Key& key, Present present, Absent absent) {
    const record* found = nullptr;
    detail::search_path<entries_type> path(std::move(t), detail::toward<entries_type>(key, found));
    if (path.found()) return present(path, *found);
    value_type entry = absent();
    auto [left, was_found, right] = detail::halves(join_avl, path);
    return join_avl(std::move(left), std::move(entry), std::move(right));
  }

  static entries_type inserted(entries_type t, const Key& key, const Value& value) {
    return put(
        std::move(t), key, [](detail::search_path<entries_type>& path, const record&) { return path.give_back(); },
        [&] { return value_type(key, value); });
  }

  static entries_type assigned(entries_type t, const Key& key, const Value& value) {
    return put(
        std::move(t), key,
        [&value](detail::search_path<entries_type>& path, const record& r) {
          return detail::replace_found(path, value_type(r.key.first, value));
        },
        [&] { return value_type(key, value); });
  }

  template <class F>
  static entries_type updated(entries_type t, const Key& key, F& f) {
    return put(
        std::move(t), key,
        [&f](detail::search_path<entries_type>& path, const record& r) {
          return detail::replace_found(path, value_type(r.key.first, f(r.key.second)));
        },
        [&] { return value_type(key, f(static_cast<const Value&>(Value{}))); });
  }

  // remove(entry, t) without an entry to search with.
  static entries_type erased(entries_type t, const Key& key) {
    const record* found = nullptr;
    detail::search_path<entries_type> path(std::move(t), detail::toward<entries_type>(key, found));
    if (!path.found()) return path.give_back();
    auto [left, was_found, right] = detail::halves(join_avl, path);
    return merge(join_avl, std::move(left), std::move(right));
  }

  entries_type entries_;
};

template <class Key, class Value, class Compare, class Storage>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
const Value& map<Key, Value, Compare, Storage>::at(const Probe& probe) const {
  const auto& key = detail::probe_key<Compare, Key>(probe);
  for (const record* r = entries_.get(); r != nullptr;) {
    const auto way = detail::order<Compare>::compare(key, r->key.first);
    if (way == 0) return r->key.second;
    r = way < 0 ? r->left.get() : r->right.get();
  }
  detail::raise_out_of_range("joinery: at of a key that is not in the map");
}

// Whether two maps hold equal entries (keys and values by their ==) in the
// same order: at once when they are the very same map, and otherwise as
// for trees.
template <class Key, class Value, class Compare, class Storage>
requires std::equality_comparable<std::pair<Key, Value>>
[[nodiscard]] bool operator==(const map<Key, Value, Compare, Storage>& a, const map<Key, Value, Compare, Storage>& b) {
  return a.entries() == b.entries();
}

// The lexicographic order of the two sequences of entries, as std::map has
// it.
template <class Key, class Value, class Compare, class Storage>
requires requires(const std::pair<Key, Value>& e) { e < e; } || std::three_way_comparable<std::pair<Key, Value>>
[[nodiscard]] auto operator<=>(const map<Key, Value, Compare, Storage>& a, const map<Key, Value, Compare, Storage>& b) {
  return a.entries() <=> b.entries();
}

// The keys in either map; a key in both has the value f(value in a, value in
// b). Made as union_ makes the union of their keys, the first map split by
// the second's keys, so the result has that shape; a key that is in the
// second map only keeps the second's entry, and the result is a map itself
// when the other is empty.
template <class F, class Key, class Value, class Compare, class Storage>
requires std::convertible_to<std::invoke_result_t<F&, const Value&, const Value&>, Value>
[[nodiscard]] map<Key, Value, Compare, Storage> union_with(F&& f, const map<Key, Value, Compare, Storage>& a,
                                                           const map<Key, Value, Compare, Storage>& b) {
  return map<Key, Value, Compare, Storage>(detail::divide<detail::finding_cut>(
      join_avl, a.entries(), b.entries(), detail::union_leaf{}, detail::combining_join<F>{f}));
}

// The keys in both maps, with the entries of the second, as inter keeps the
// second set's copy of each key.
template <class Key, class Value, class Compare, class Storage>
[[nodiscard]] map<Key, Value, Compare, Storage> inter(const map<Key, Value, Compare, Storage>& a,
                                                      const map<Key, Value, Compare, Storage>& b) {
  return map<Key, Value, Compare, Storage>(inter_gen(join_avl, a.entries(), b.entries()));
}

// The entries of the first map whose keys are not in the second; the first
// map itself when the second is empty.
template <class Key, class Value, class Compare, class Storage>
[[nodiscard]] map<Key, Value, Compare, Storage> diff(const map<Key, Value, Compare, Storage>& a,
                                                     const map<Key, Value, Compare, Storage>& b) {
  return map<Key, Value, Compare, Storage>(diff_gen(join_avl, a.entries(), b.entries()));
}

// The map of the same keys, and the same shape, whose values are f(value):
// f is called once per entry in ascending key order. O(n), on explicit
// stacks as deep as the map is high, so any shape is mapped.
template <class F, class Key, class Value, class Compare, class Storage>
[[nodiscard]] auto map_values(F&& f, const map<Key, Value, Compare, Storage>& m) {
  using result = map<Key, std::decay_t<std::invoke_result_t<F&, const Value&>>, Compare, Storage>;
  return result(detail::map_entries<typename result::entries_type>(m.entries(), f));
}

// Calls step(key, value, accumulator) for every entry in ascending key
// order, each call receiving the previous one's result; returns the last
// accumulator. As the set's fold, the accumulator comes last.
template <class Step, class Key, class Value, class Compare, class Storage, class Accumulator>
[[nodiscard]] Accumulator fold(Step&& step, const map<Key, Value, Compare, Storage>& m, Accumulator initial) {
  detail::in_order<typename map<Key, Value, Compare, Storage>::entries_type> entries(m.entries());
  while (const auto* e = entries.next()) initial = step(e->first, e->second, std::move(initial));
  return initial;
}

}  // namespace joinery
