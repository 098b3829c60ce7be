/// \file
/// What a balancing scheme is: the fourth template argument of `tree`, the
/// type that keeps its trees in balance. `avl` is the default; the others
/// are `weight_balanced`, `red_black` and `treap`. Each lives in a room of
/// its own (avl/, weight_balanced/, red_black/, treap/), and nothing outside
/// its room knows what its balance means.
///
/// A scheme `Balance` for trees of type `Tree` gives
///
///     struct data;
///     static data make(const Tree& left, const Key& key, const Tree& right);
///     static constexpr /* a function object */ join;
///
/// `data` is what each record carries beside its size, its links and its
/// key: a base of the record, so that its members are the record's fields,
/// read by name: an AVL record's `height`, a red-black record's `red` and
/// `black_height`, a treap record's `priority` (a weight-balanced record
/// keeps nothing more than the `size` that every record keeps). It is
/// computed by `node` alone, so a scheme that wraps another (to keep more
/// in each record) can add to it without changing the other's code. `make`
/// gives the data of `node(left, key, right)`, which is the one factory of
/// records; it reads only its arguments. `join(left, key, right)` is the
/// scheme's join, which the generic operations are given: it receives trees
/// whose keys lie below and above `key` and returns the tree of all of
/// them, in balance when both are.
///
/// A scheme may also give, where it has them:
///
///     static data make(const Tree& left, const Key& key, const Tree& right, Choice c);
///     static Choice choice(const data& d);
///
/// for a join that chooses part of a record's data itself (the colour of a
/// red-black record): it passes its choice to the factory, never writes a
/// field, and a record made again over the same subtrees (a map's entry given
/// a new value) keeps its choice;
///
///     static std::ptrdiff_t placement(const data& d, std::uint64_t size);
///
/// the small number that the storage bands records by (storage.hpp), larger
/// for records nearer the root: by default the bit width of the size;
///
///     static bool fits(const data& d);
///
/// whether data that `make` gave is within the scheme's limits, past which
/// `node` throws `std::length_error` (an AVL height is at most 2147483647;
/// a tree of any scheme holds at most 4294967295 keys);
///
///     static std::size_t height_bound(const data& d);
///
/// a bound on the height of every tree whose root has data `d`, whatever
/// shape `node` gave it (an AVL record's height itself), so that an
/// iterator takes the room of its path once, where its walk begins; a
/// scheme without one (whose records bound no height of a tree made out of
/// balance with `node`) has iterators whose path grows as it deepens;
///
///     static Tree add(const Key& key, Tree t);
///     static Tree remove(const Key& key, Tree t);
///
/// updates that give the very trees of `add_gen` and `remove_gen` with its
/// join (and their shortcut: a present key added, or an absent one removed,
/// gives `t` itself) with less work;
///
///     static constexpr bool balanced_halves = true;
///
/// saying that a node over two halves built alike from ascending keys, their
/// sizes differing by at most one, is in balance, so that the builds make
/// such nodes directly rather than through the join; and
///
///     static std::size_t ascending_left_size(std::size_t m);
///
/// where inserting m keys one by one in ascending order gives a tree that
/// depends on m alone: a node over the balanced tree of its first
/// `ascending_left_size(m)` keys and the tree that so inserting the others
/// gives, which the parallel partition then builds directly; and
///
///     static in_place_result insert_in_place(Tree& t, Key&& or const Key& key);
///     static in_place_result erase_in_place(Tree& t, const Key& or a probe key);
///
/// the updates of a transient set (engines/transient.hpp): `t` changed in
/// place where its owner alone holds its records, copying first those that
/// another tree shares, into any tree of the scheme's balance with the keys
/// that `add` and `remove` give; `done` or `unchanged`, and `t` as it was
/// should they throw. They may decline a tree (one out of the balance they
/// take), which the transient then updates by `add` and `remove`.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace joinery {

/// Whether `Balance` has the shape of a balancing scheme: its records'
/// `data`, a class that the record can derive from, and its `join` (see
/// scheme.hpp for the whole of what a scheme gives; `make` is a template
/// over the tree, checked where the factory calls it).
template <class Balance>
concept balancing_scheme = std::is_class_v<Balance> && requires {
  typename Balance::data;
  Balance::join;
} && std::is_class_v<typename Balance::data> && !std::is_final_v<typename Balance::data>;

namespace detail {

// What an update in place of a transient set did.
enum class in_place_result {
  done,       // the key was added or removed
  unchanged,  // the key was already there, or was not
  declined,   // the tree is not one that the update takes: the caller takes another way
};

// What a record of `Balance` keeps besides its size: its data, or nothing
// for a type that is no scheme, which the tree refuses with its own message
// (node.hpp) and no other.
template <class Balance>
struct data_of_scheme {
  struct none {};
  using type = none;
};
template <balancing_scheme Balance>
struct data_of_scheme<Balance> {
  using type = typename Balance::data;
};
template <class Balance>
using data_of = typename data_of_scheme<Balance>::type;

// The placement of a record of `Balance` with `data` and `size` keys.
template <class Balance>
[[nodiscard]] std::ptrdiff_t placement(const typename Balance::data& data, std::uint64_t size) noexcept {
  if constexpr (requires { Balance::placement(data, size); }) {
    return Balance::placement(data, size);
  } else {
    return static_cast<std::ptrdiff_t>(std::bit_width(size));
  }
}

// Whether data made by `Balance` is within its limits.
template <class Balance>
[[nodiscard]] bool fits(const typename Balance::data& data) noexcept {
  if constexpr (requires { Balance::fits(data); }) {
    return Balance::fits(data);
  } else {
    return true;
  }
}

// Whether the data of a record of `Balance` bounds the height of its tree.
template <class Balance>
concept bounds_height = requires(const typename Balance::data& d) {
  { Balance::height_bound(d) } -> std::convertible_to<std::size_t>;
};

// Where the storage put a record of `Balance` (its data is its base).
template <class Balance, class Record>
[[nodiscard]] std::ptrdiff_t placement_of(const Record& r) noexcept {
  return placement<Balance>(r, r.size);
}

// The join of a tree's scheme.
template <class Tree>
inline constexpr const auto& join_of = Tree::balance_type::join;

}  // namespace detail

}  // namespace joinery
