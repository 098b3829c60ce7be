/// \file
/// The transient set, `tree::transient`: a set that one owner changes in
/// place, for a loop of many updates, and that becomes an ordinary
/// immutable tree again in O(1).
///
/// Beside the layout's private shadow tree, this is the one mutable
/// structure of the library. It holds a tree like any other; its updates
/// change in place the records that it alone holds (its own, made by its
/// earlier updates, or those of a tree handed to it that nothing else
/// held), and copy, once, a record that a persistent tree still shares:
/// from then on the copy is its own. `persistent()` shares its records
/// with the tree it gives, so the next update that passes them copies them
/// first, and the tree given never changes.
///
/// Its updates give trees in the balance of their scheme, holding the same
/// keys as `add` and `remove` would, but not, in general, the same shapes:
/// for AVL trees they are the textbook insertion and removal with
/// rotations, made in place (avl/in_place.hpp); a scheme without updates
/// in place takes its persistent ones, with the join shapes. So does an
/// augmented scheme, even over AVL: its values are made by the scheme's own
/// factory from the keys below, which an update that cannot fail once it
/// starts rebuilding could not ask of a combination that may throw.
#pragma once

#include <cstddef>
#include <utility>

#include "../node.hpp"
#include "../scheme.hpp"

namespace joinery {

namespace detail {

// Adds `key` to the tree `t` that a transient holds: in place where the
// scheme can, else by its persistent update on `t` as it is, whose result
// replaces `t` once made. Either way `t` is as it was should it throw.
template <class Tree, class Given>
[[nodiscard]] bool insert_into(Tree& t, Given&& key) {
  using balance = typename Tree::balance_type;
  if constexpr (requires { balance::insert_in_place(t, std::forward<Given>(key)); }) {
    const in_place_result done = balance::insert_in_place(t, std::forward<Given>(key));
    if (done != in_place_result::declined) return done == in_place_result::done;
  }
  Tree updated = add(key, std::as_const(t));
  const bool changed = updated.get() != t.get();
  t = std::move(updated);
  return changed;
}

// Removes `key` from the tree `t` that a transient holds, as insert_into
// adds.
template <class Tree>
[[nodiscard]] bool erase_from(Tree& t, const typename Tree::key_type& key) {
  using balance = typename Tree::balance_type;
  if constexpr (requires { balance::erase_in_place(t, key); }) {
    const in_place_result done = balance::erase_in_place(t, key);
    if (done != in_place_result::declined) return done == in_place_result::done;
  }
  Tree updated = remove(key, std::as_const(t));
  const bool changed = updated.get() != t.get();
  t = std::move(updated);
  return changed;
}

}  // namespace detail

/// A set for a loop of updates: one mutable object, changed in place by
/// `insert` and `erase`, whose `persistent()` is the immutable tree of its
/// keys.
///
/// It starts from any tree in O(1), sharing its records; an update changes
/// in place the records on its path that the transient alone holds (and
/// the few a rotation moves), and copies first, once, those that a
/// persistent tree still shares, so that tree never changes. `persistent()`
/// gives the tree in O(1), sharing every record. Each update costs
/// O(log n), and for AVL trees takes one record for an insertion and frees
/// one for a removal, beside the copies; it keeps every record's size, so
/// the trees it gives have their positions (`rank`, `nth`) at once.
///
/// The trees are balanced for the tree's scheme and hold the keys that
/// `add` and `remove` would give, but an AVL transient makes them by the
/// textbook insertion and removal with rotations, so their shapes are in
/// general not those of `add` and `remove` (the other schemes, and the
/// augmented ones, take their persistent updates, and give those shapes).
///
/// Every update gives the strong guarantee: should it throw (a comparison,
/// a key's copy, the storage, or `std::length_error` past 4294967295
/// keys), the transient is as it was.
///
/// A transient is one mutable object, to be used by one thread at a time,
/// as a `std::set` is; copying one shares its records, and each copy then
/// copies them as it changes them. The trees it gives are ordinary
/// immutable trees, to be shared with any thread.
///
/// \headerfile transient.hpp <joinery/set.hpp>
template <class Key, class Compare, class Storage, class Balance>
class tree<Key, Compare, Storage, Balance>::transient {
 public:
  using key_type = Key;           ///< The keys.
  using value_type = Key;         ///< The elements: the keys.
  using size_type = std::size_t;  ///< Counts of keys.

  /// An empty set. O(1).
  transient() noexcept = default;
  /// The set of `start`'s keys, sharing its records (handed over with
  /// `std::move`, its records that nothing else holds are changed in
  /// place, as the transient's own). O(1).
  explicit transient(tree start) noexcept : tree_(std::move(start)) {}

  /// Adds `key`; whether it was absent. O(log n).
  bool insert(const Key& key) { return detail::insert_into(tree_, key); }
  /// Adds `key`, moved into its record; whether it was absent. O(log n).
  bool insert(Key&& key) { return detail::insert_into(tree_, std::move(key)); }
  /// Removes `key`; 1 if it was present, else 0. O(log n).
  size_type erase(const Key& key) { return detail::erase_from(tree_, key) ? 1 : 0; }
  /// Removes every key; the records that only the transient held are freed.
  void clear() noexcept { tree_ = tree(); }

  /// Whether a key equivalent to `key` is in the set. O(log n).
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] bool contains(const Probe& key) const { return tree_.contains(key); }
  /// The number of keys. O(1).
  [[nodiscard]] size_type size() const noexcept { return tree_.size(); }
  /// Whether the set holds no key. O(1).
  [[nodiscard]] bool empty() const noexcept { return tree_.empty(); }

  /// The immutable tree of the keys, sharing every record with the
  /// transient, which goes on: its next updates copy what they change of
  /// those records first. O(1).
  [[nodiscard]] tree persistent() const& noexcept { return tree_; }
  /// The immutable tree of the keys; the transient is left empty. O(1).
  [[nodiscard]] tree persistent() && noexcept { return std::move(tree_); }

 private:
  tree tree_;
};

}  // namespace joinery
