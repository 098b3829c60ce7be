/// \file
/// Persistent ordered maps: `map<Key, Value, Compare, Storage, Balance>`, a value
/// type like `tree`, whose elements are entries, a key with its value
/// (`std::pair<const Key, Value>`, reached as const), one entry per key;
/// and the operations on whole maps, `union_`, `union_with`, `inter`,
/// `diff`, `map_values` and `fold`.
///
/// A map is a tree of its entries ordered by their keys (`entries()`), and
/// every change of which keys it holds is made as the set operations make
/// it, with the join of its balancing scheme (AVL by default): split, join
/// and merge, and the recursion of `union_gen`, `inter_gen` and `diff_gen`.
/// So a map has exactly the shape
/// that the set of its keys has when made by the same operations, and
/// shares records as sets do: copies are one pointer, updates return new
/// maps, build new records only along the paths they change and leave the
/// maps given as they were. An update that changes nothing (insert of a
/// present key, erase of an absent one) returns the map itself: compare
/// `entries().get()`. Giving a present key a new value makes the records of
/// its search path anew, with the same shape.
///
/// Look-ups take a key or, for a transparent `Compare`, anything it orders
/// against keys, and make no entry. Iteration gives the entries in
/// ascending key order: `for (const auto& [key, value] : m)`. A map is
/// drawn as the tree of its entries, `draw(printer, file, m.entries())`,
/// the printer given each entry.
///
/// Updates copy the entries of the records they make anew, so they need
/// copyable entries; a map of values that cannot be copied can still be
/// built from entries moved in (a range of `std::move_iterator`), read,
/// walked, mapped and folded. Operations throw only what the storage
/// (`std::bad_alloc`), copying or comparing keys and values, and the
/// functions given throw, besides the `std::out_of_range` of `at`, `min`,
/// `max` and `nth` named below; should one throw, the maps given are as
/// they were, except that one handed over may be left empty.
///
/// Costs, for maps of sizes m <= n: look-ups, positions and the updates by
/// key are O(log n); `union_with`, `inter` and `diff` are
/// O(m log(n/m + 1)); iteration, `map_values` and `fold` are O(n); building
/// from ascending keys is O(n), from keys in any order O(n log n).
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "detail/raise.hpp"
#include "engines/build.hpp"
#include "engines/entries.hpp"
#include "engines/in_order.hpp"
#include "set.hpp"

namespace joinery {

namespace detail {

// The tree of a map's entries, ordered by their keys.
template <class Key, class Value, class Compare, class Storage, class Balance>
using entries_of = tree<std::pair<const Key, Value>, by_key<Key, Value, Compare>, Storage, Balance>;

}  // namespace detail

/// A persistent ordered map: an immutable value holding one entry, a key
/// with its value, per key, in a balanced tree of the entries ordered by
/// their keys.
///
/// Copying and moving maps are O(1) and never throw, and copies share every
/// record; no operation changes a record, so maps may be read, copied and
/// dropped on any number of threads at once, as trees may. The members make
/// it a C++ container of its entries in the manner of a `std::map` that
/// never changes (`ordered_container`, its base, which it shares with sets:
/// iteration, size, look-ups by key, positions, the updates by position and
/// by range), with the updates by key, which return a new map and leave
/// this one as it was.
///
/// \tparam Key the keys, ordered by `Compare`; a key type with no order is
///   refused with one message, as for a set.
/// \tparam Value the values. Updates copy the entries they make anew, so
///   they need a copyable `Value`; `update` needs a default-constructible
///   one too.
/// \tparam Compare how keys are ordered, as for `tree`: a three-way
///   comparison (the default) or a less-than, default-constructed where it
///   is used. Keys that compare equivalent are the same key.
/// \tparam Storage where records live, as for `tree`: `pooled` or
///   `new_delete`.
/// \tparam Balance the balancing scheme, as for `tree`: `avl`, the
///   default, `weight_balanced`, `red_black` or `treap`.
///
/// \headerfile map.hpp <joinery/map.hpp>
template <class Key, class Value, class Compare = std::compare_three_way, class Storage = pooled, class Balance = avl>
class map : public ordered_container<map<Key, Value, Compare, Storage, Balance>,
                                     detail::entries_of<Key, Value, Compare, Storage, Balance>, Key, Compare,
                                     std::pair<const Key, Value>> {
  using container = ordered_container<map, detail::entries_of<Key, Value, Compare, Storage, Balance>, Key, Compare,
                                      std::pair<const Key, Value>>;

 public:
  /// \name Member types
  /// Those of a standard map (and the others of `ordered_container`): an
  /// entry, the `value_type`, is a `std::pair<const Key, Value>`.
  ///@{
  using typename container::value_type;
  using mapped_type = Value;     ///< The values.
  using storage_type = Storage;  ///< The storage policy of the records.
  using balance_type = Balance;  ///< The balancing scheme.
  /// The tree of the entries, ordered by their keys.
  using entries_type = detail::entries_of<Key, Value, Compare, Storage, Balance>;
  ///@}
  /// A map changed in place, for a loop of updates, that gives an immutable
  /// map in O(1), as a set's transient does (below).
  class transient;

  /// The empty map. O(1); allocates nothing.
  constexpr map() noexcept = default;
  /// The map of a tree of entries, sharing all of it. O(1). The tree must
  /// be one made by the map's own operations, or otherwise be ordered by
  /// its keys.
  explicit map(entries_type entries) noexcept : entries_(std::move(entries)) {}
  /// \name Construction from entries
  /// The map of the entries given, built as a tree is from its keys: in
  /// O(n) into a balanced tree when the keys ascend, sorted first
  /// (O(n log n)) otherwise; of entries with equivalent keys, the first is
  /// kept, as `std::map` keeps it. A comparison may be given last, as to a
  /// tree: `Compare` or a `key_compare` made from it, not kept, since the
  /// order carries no state.
  ///@{

  /// The empty map, with the comparison given.
  template <class Order>
  requires detail::names_order<Order, Compare>
  explicit map(const Order&) noexcept { detail::check_stateless_order<Compare>(); }
  /// The map of a braced list: `map<int, char>{{1, 'a'}, {2, 'b'}}`.
  map(std::initializer_list<value_type> entries) : map(entries.begin(), entries.end()) {}
  /// The same, with the comparison given.
  template <class Order>
  requires detail::names_order<Order, Compare> map(std::initializer_list<value_type> entries, const Order&)
      : map(entries.begin(), entries.end()) {
    detail::check_stateless_order<Compare>();
  }
  /// The map of the entries in [first, last), an input range of anything an
  /// entry is made from (entries moved in, through `std::move_iterator`,
  /// need no copyable value).
  template <class InputIterator, class Sentinel>
  requires requires(InputIterator i, Sentinel s) {
    value_type(*i);
    ++i;
    i != s;
  }
  map(InputIterator first, Sentinel last)
      : entries_(detail::build_from<entries_type>(std::move(first), std::move(last))) {}
  /// The same, with the comparison given.
  template <class InputIterator, class Sentinel, class Order>
  requires detail::names_order<Order, Compare> && requires(InputIterator i, Sentinel s) {
    value_type(*i);
    ++i;
    i != s;
  }
  map(InputIterator first, Sentinel last, const Order&) : map(std::move(first), std::move(last)) {
    detail::check_stateless_order<Compare>();
  }
  ///@}

  /// The tree of the entries, ordered by their keys: the map itself, as a
  /// tree to draw, to compare by identity (`entries().get()`) or to hand to
  /// the tree's operations. O(1).
  [[nodiscard]] const entries_type& entries() const noexcept { return entries_; }

  /// The value of `key`: one descent, O(log n), with a key or a probe as
  /// for the look-ups. The reference lives as long as the record holding
  /// the entry. \throws std::out_of_range when the key is not in the map.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] const Value& at(const Probe& key) const;

  /// \name Updates by key
  /// Each returns a new map (this one, when nothing changes) and leaves this
  /// one as it was: O(log n), the records of the search path made anew and
  /// every subtree off it shared. A key that is added takes the place, and
  /// the shape, that `add` gives it in the set of the keys. They return the
  /// new map, not a pair as `std::map::insert` does: `m = m.insert(k, v)`.
  /// On a map handed over, `std::move(m).insert(k, v)`, the records that
  /// only it held are taken apart and their storage reused instead of
  /// copied: the result is the same, the map handed over is consumed, and
  /// iterators made from it may be left dangling. Keys and values are read
  /// before anything is taken apart, so they may come from the very map
  /// handed over.
  ///
  /// They may throw `std::bad_alloc`, `std::length_error` when a map of
  /// `max_size()` entries would grow, and what copying or comparing keys,
  /// copying values or the function given throws; the map is then as it
  /// was, except that one handed over may be left empty. The forms by
  /// position and by range are those of `ordered_container`.
  ///@{

  using container::erase;
  using container::insert;
  /// The map with the entry (key, value) added when the key is absent; a
  /// present key keeps its value and the map is returned itself, as
  /// `std::map`'s insert does.
  [[nodiscard]] map insert(const Key& key, const Value& value) const& { return map(inserted(entries_, key, value)); }
  /// The map handed over, with the entry (key, value) added when the key is
  /// absent.
  [[nodiscard]] map insert(const Key& key, const Value& value) && {
    return map(inserted(std::move(entries_), key, value));
  }
  /// The map with `entry` added when its key is absent, as `insert(key,
  /// value)`: `m.insert({k, v})`.
  [[nodiscard]] map insert(const value_type& entry) const& {
    return map(inserted(entries_, entry.first, entry.second));
  }
  /// The map handed over, with `entry` added when its key is absent.
  [[nodiscard]] map insert(const value_type& entry) && {
    return map(inserted(std::move(entries_), entry.first, entry.second));
  }
  /// The map with the entry added, or a present key given `value` (the key
  /// kept as stored, the shape kept as it was). Values are not compared: a
  /// present key always makes a new map.
  [[nodiscard]] map insert_or_assign(const Key& key, const Value& value) const& {
    return map(assigned(entries_, key, value));
  }
  /// The map handed over, with the entry added or a present key given
  /// `value`.
  [[nodiscard]] map insert_or_assign(const Key& key, const Value& value) && {
    return map(assigned(std::move(entries_), key, value));
  }
  /// The map in which the value of a present key becomes f(its value), the
  /// shape kept as it was; an absent key is inserted with f(Value{}), which
  /// is why it needs a default-constructible value. `f` is called once.
  template <class F>
  requires std::default_initializable<Value> && std::convertible_to<std::invoke_result_t<F&, const Value&>, Value>
  [[nodiscard]] map update(const Key& key, F&& f) const& { return map(updated(entries_, key, f)); }
  /// The map handed over, updated at `key` by `f`.
  template <class F>
  requires std::default_initializable<Value> && std::convertible_to<std::invoke_result_t<F&, const Value&>, Value>
  [[nodiscard]] map update(const Key& key, F&& f) && { return map(updated(std::move(entries_), key, f)); }
  /// The map without the entry of `key`, as `remove` takes the key from
  /// the set of the keys; an absent key gives the map itself.
  [[nodiscard]] map erase(const Key& key) const& { return map(erased(entries_, key)); }
  /// The map handed over, without the entry of `key`.
  [[nodiscard]] map erase(const Key& key) && { return map(erased(std::move(entries_), key)); }
  ///@}

 private:
  friend container;
  using record = typename entries_type::record;
  static constexpr const auto& join = detail::join_of<entries_type>;

  // The tree of the elements, for the container face: the entries.
  [[nodiscard]] const entries_type& as_tree() const& noexcept { return entries_; }
  [[nodiscard]] entries_type&& as_tree() && noexcept { return std::move(entries_); }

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
    auto [left, was_found, right] = detail::halves(join, path);
    return join(std::move(left), std::move(entry), std::move(right));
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
    auto [left, was_found, right] = detail::halves(join, path);
    return merge(join, std::move(left), std::move(right));
  }

  // A compiler that refuses `auto [it, ok] = m.insert(k, v)` shows this line:
  entries_type entries_;  // no pair to unpack: insert returns the new map, m = m.insert(k, v)
};

/// A map for a loop of updates: one mutable object, changed in place by
/// `insert` and `erase`, whose `persistent()` is the immutable map of its
/// entries; the transient of a set (engines/transient.hpp) for the tree of
/// the entries, with the same costs, sharing and guarantees. It starts from
/// any map in O(1), sharing its records, and copies first, once, a record
/// that a persistent map still shares. For AVL maps `insert` and `erase`
/// are the textbook updates in place; `insert_or_assign`, which may change
/// a value, is the map's own, on a copy of the path. Every update gives
/// the strong guarantee: should it throw, the transient is as it was.
///
/// \headerfile map.hpp <joinery/map.hpp>
template <class Key, class Value, class Compare, class Storage, class Balance>
class map<Key, Value, Compare, Storage, Balance>::transient {
 public:
  using key_type = Key;                            ///< The keys.
  using mapped_type = Value;                       ///< The values.
  using value_type = std::pair<const Key, Value>;  ///< The entries.
  using size_type = std::size_t;                   ///< Counts of entries.

  /// An empty map. O(1).
  transient() noexcept = default;
  /// The map of `start`'s entries, sharing its records. O(1).
  explicit transient(map start) noexcept : entries_(std::move(start.entries_)) {}

  /// Adds the entry (key, value) when the key is absent (a present key keeps
  /// its value, as `std::map`'s insert does); whether it was absent.
  /// O(log n).
  bool insert(const Key& key, const Value& value) { return detail::insert_into(entries_, value_type(key, value)); }
  /// Gives `key` the value `value`, adding the entry when the key is absent;
  /// whether it was absent. O(log n).
  bool insert_or_assign(const Key& key, const Value& value) {
    entries_type updated = map::assigned(entries_, key, value);
    const bool added = updated.size() != entries_.size();
    entries_ = std::move(updated);
    return added;
  }
  /// Removes the entry of `key`; 1 if there was one, else 0. O(log n).
  size_type erase(const Key& key) {
    if constexpr (requires { Balance::erase_in_place(entries_, key); }) {
      const detail::in_place_result done = Balance::erase_in_place(entries_, key);
      if (done != detail::in_place_result::declined) return done == detail::in_place_result::done ? 1 : 0;
    }
    entries_type updated = map::erased(entries_, key);
    const bool changed = updated.get() != entries_.get();
    entries_ = std::move(updated);
    return changed ? 1 : 0;
  }
  /// Removes every entry.
  void clear() noexcept { entries_ = entries_type(); }

  /// Whether `key` has an entry. O(log n).
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] bool contains(const Probe& key) const { return entries_.contains(key); }
  /// The number of entries. O(1).
  [[nodiscard]] size_type size() const noexcept { return entries_.size(); }
  /// Whether the map has no entry. O(1).
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }

  /// The immutable map of the entries, sharing every record with the
  /// transient, which goes on. O(1).
  [[nodiscard]] map persistent() const& noexcept { return map(entries_); }
  /// The immutable map of the entries; the transient is left empty. O(1).
  [[nodiscard]] map persistent() && noexcept { return map(std::move(entries_)); }

 private:
  entries_type entries_;
};

/// `map(first, last)` is the map of what the iterators give, pairs of a key
/// and a value, as for `std::map`; a braced list of entries deduces its
/// own, and a list of pairs whose keys are const deduces keys without the
/// const, as `std::map`'s guides do.
template <class InputIterator, class Sentinel>
requires requires(InputIterator i) {
  ++i;
  *i;
}
map(InputIterator, Sentinel)
    ->map<std::remove_const_t<typename detail::iterated_t<InputIterator>::first_type>,
          typename detail::iterated_t<InputIterator>::second_type>;
/// `map(first, last, comparison)`, of the order given (or of the order a
/// `key_compare` was made from).
template <class InputIterator, class Sentinel, class Order>
requires requires(InputIterator i) {
  ++i;
  *i;
}
map(InputIterator, Sentinel, Order)
    ->map<std::remove_const_t<typename detail::iterated_t<InputIterator>::first_type>,
          typename detail::iterated_t<InputIterator>::second_type, detail::order_named_t<Order>>;
/// `map({{k, v}...})` of pairs, their keys' const dropped.
template <class Key, class Value>
map(std::initializer_list<std::pair<Key, Value>>) -> map<std::remove_const_t<Key>, Value>;
/// `map({{k, v}...}, comparison)`, of the order given.
template <class Key, class Value, class Order>
map(std::initializer_list<std::pair<Key, Value>>, Order)
    -> map<std::remove_const_t<Key>, Value, detail::order_named_t<Order>>;

template <class Key, class Value, class Compare, class Storage, class Balance>
template <class Probe>
requires detail::probe_order<Compare, Probe, Key>
const Value& map<Key, Value, Compare, Storage, Balance>::at(const Probe& probe) const {
  const auto& key = detail::probe_key<Compare, Key>(probe);
  for (const record* r = entries_.get(); r != nullptr;) {
    const auto way = detail::order<Compare>::compare(key, r->key.first);
    if (way == 0) return r->key.second;
    r = way < 0 ? r->left.get() : r->right.get();
  }
  detail::raise_out_of_range("joinery: at of a key that is not in the map");
}

/// Whether two maps hold equal entries (keys and values by their ==) in
/// the same order: at once when they are the very same map, and otherwise
/// as for trees, O(n).
template <class Key, class Value, class Compare, class Storage, class Balance>
requires std::equality_comparable<std::pair<const Key, Value>>
[[nodiscard]] bool operator==(const map<Key, Value, Compare, Storage, Balance>& a,
                              const map<Key, Value, Compare, Storage, Balance>& b) {
  return a.entries() == b.entries();
}

/// The lexicographic order of the two sequences of entries, as `std::map`
/// has it. O(n) at worst.
template <class Key, class Value, class Compare, class Storage, class Balance>
requires requires(const std::pair<const Key, Value>& e) {
  e < e;
} || std::three_way_comparable<std::pair<const Key, Value>>
[[nodiscard]] auto operator<=>(const map<Key, Value, Compare, Storage, Balance>& a,
                               const map<Key, Value, Compare, Storage, Balance>& b) {
  return a.entries() <=> b.entries();
}

/// The keys in either map; a key in both keeps the second map's value, as
/// `union_` of sets keeps the second set's copy of a key (`union_(b, a)`
/// keeps the first's, in the shape that order gives). Made as `union_`
/// makes the union of their keys, the first map split by the second's
/// keys; a map itself when the other is empty. O(m log(n/m + 1)), sharing
/// every subtree that no split cuts, and the second map's records of the
/// keys in both.
template <class Key, class Value, class Compare, class Storage, class Balance>
[[nodiscard]] map<Key, Value, Compare, Storage, Balance> union_(const map<Key, Value, Compare, Storage, Balance>& a,
                                                                const map<Key, Value, Compare, Storage, Balance>& b) {
  return map<Key, Value, Compare, Storage, Balance>(union_gen(
      detail::join_of<typename map<Key, Value, Compare, Storage, Balance>::entries_type>, a.entries(), b.entries()));
}

/// The keys in either map; a key in both has the value f(value in a,
/// value in b). Made as `union_` makes the union of their keys, the first
/// map split by the second's keys, so the result has that shape; a key that
/// is in the second map only keeps the second's entry, and the result is a
/// map itself when the other is empty. O(m log(n/m + 1)), sharing every
/// subtree that no split cuts; `f` is called once per key in both, and what
/// it throws passes through, the maps left as they were.
template <class F, class Key, class Value, class Compare, class Storage, class Balance>
requires std::convertible_to<std::invoke_result_t<F&, const Value&, const Value&>, Value>
[[nodiscard]] map<Key, Value, Compare, Storage, Balance> union_with(
    F&& f, const map<Key, Value, Compare, Storage, Balance>& a, const map<Key, Value, Compare, Storage, Balance>& b) {
  return map<Key, Value, Compare, Storage, Balance>(detail::divide<detail::finding_cut>(
      detail::join_of<typename map<Key, Value, Compare, Storage, Balance>::entries_type>, a.entries(), b.entries(),
      detail::combining_union<F>{f}));
}

/// The keys in both maps, with the entries of the second, as `inter` keeps
/// the second set's copy of each key. O(m log(n/m + 1)).
template <class Key, class Value, class Compare, class Storage, class Balance>
[[nodiscard]] map<Key, Value, Compare, Storage, Balance> inter(const map<Key, Value, Compare, Storage, Balance>& a,
                                                               const map<Key, Value, Compare, Storage, Balance>& b) {
  return map<Key, Value, Compare, Storage, Balance>(inter_gen(
      detail::join_of<typename map<Key, Value, Compare, Storage, Balance>::entries_type>, a.entries(), b.entries()));
}

/// The entries of the first map whose keys are not in the second; the
/// first map itself when the second is empty. O(m log(n/m + 1)).
template <class Key, class Value, class Compare, class Storage, class Balance>
[[nodiscard]] map<Key, Value, Compare, Storage, Balance> diff(const map<Key, Value, Compare, Storage, Balance>& a,
                                                              const map<Key, Value, Compare, Storage, Balance>& b) {
  return map<Key, Value, Compare, Storage, Balance>(diff_gen(
      detail::join_of<typename map<Key, Value, Compare, Storage, Balance>::entries_type>, a.entries(), b.entries()));
}

/// The map of the same keys, and the same shape, whose values are
/// f(value): `f` is called once per entry in ascending key order. O(n), on
/// explicit stacks as deep as the map is high, so any shape is mapped.
/// Every record is made anew (none is shared with `m`), and the keys are
/// copied.
template <class F, class Key, class Value, class Compare, class Storage, class Balance>
[[nodiscard]] auto map_values(F&& f, const map<Key, Value, Compare, Storage, Balance>& m) {
  using result = map<Key, std::decay_t<std::invoke_result_t<F&, const Value&>>, Compare, Storage, Balance>;
  return result(detail::map_entries<typename result::entries_type>(m.entries(), f));
}

/// Calls step(key, value, accumulator) for every entry in ascending key
/// order, each call receiving the previous one's result (`initial` for the
/// first); returns the last accumulator (`initial` on the empty map). As
/// the set's fold, the accumulator comes last (a step that cannot be
/// called so is refused with one message). O(n), with no recursion
/// whatever the shape; should `step` throw, the exception passes through.
template <class Step, class Key, class Value, class Compare, class Storage, class Balance, class Accumulator>
[[nodiscard]] Accumulator fold(Step&& step, const map<Key, Value, Compare, Storage, Balance>& m, Accumulator initial) {
  constexpr bool callable = detail::folds_with<Step, Accumulator, const Key&, const Value&>;
  if constexpr (!callable) {
    static_assert(
        callable,
        "joinery: the fold of a map calls step(key, value, accumulator), the accumulator last (std::accumulate "
        "calls its step the other way round), and keeps what it returns as the next accumulator");
    return initial;
  } else {
    detail::in_order<typename map<Key, Value, Compare, Storage, Balance>::entries_type> entries(m.entries());
    while (const auto* e = entries.next()) initial = step(e->first, e->second, std::move(initial));
    return initial;
  }
}

}  // namespace joinery
