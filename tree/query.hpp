// Read-only operations: emptiness, membership, in-order traversal, the
// ascending list of keys and the lazy comparison of two fringes.
//
// None changes a tree. `mem` is a loop along one search path; the
// traversals keep their path in a stack that stays inline for any balanced
// tree, so `is_empty`, `mem`, `iter` and `fold` allocate nothing, and a
// degenerate tree never deepens the call stack.
#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "tree/detail/in_order.hpp"
#include "tree/detail/prefetch.hpp"
#include "tree/detail/select.hpp"
#include "tree/node.hpp"

namespace joinery {

template <class Key, class Compare, class Storage>
[[nodiscard]] bool is_empty(const tree<Key, Compare, Storage>& t) noexcept {
  return !t;
}

// Whether `key` is in `t`, compared with each stored key as the first
// operand.
template <class Key, class Compare, class Storage>
[[nodiscard]] bool mem(const std::type_identity_t<Key>& key, const tree<Key, Compare, Storage>& t) {
  using record = typename tree<Key, Compare, Storage>::record;
  // Descends to a leaf, keeping the last record whose key is not below
  // `key`, and compares once at the end. With no early exit the step is a
  // choice between two pointers, made branch-free: a branch here would be
  // mispredicted at every other level, and each misprediction would throw
  // away the loads of the next look-up that the processor had already
  // started.
  const record* candidate = nullptr;
  for (const record* at = t.get(); at != nullptr;) {
    // Both children are asked for before the comparison decides between
    // them, so the next record's cache miss starts a comparison earlier.
    const record* left = at->left.get();
    const record* right = at->right.get();
    detail::prefetch_record(left);
    detail::prefetch_record(right);
    const bool above = Compare{}(key, at->key) > 0;
    candidate = detail::select(above, candidate, at);
    at = detail::select(above, right, left);
  }
  return candidate != nullptr && Compare{}(key, candidate->key) == 0;
}

// Applies `action` to every key in ascending order.
template <class Action, class Key, class Compare, class Storage>
void iter(Action&& action, const tree<Key, Compare, Storage>& t) {
  detail::in_order<tree<Key, Compare, Storage>> keys(t);
  while (const Key* key = keys.next()) action(*key);
}

// Calls step(key, accumulator) for every key in ascending order, each call
// receiving the previous one's result; returns the last accumulator.
template <class Step, class Key, class Compare, class Storage, class Accumulator>
[[nodiscard]] Accumulator fold(Step&& step, const tree<Key, Compare, Storage>& t, Accumulator initial) {
  detail::in_order<tree<Key, Compare, Storage>> keys(t);
  while (const Key* key = keys.next()) initial = step(*key, std::move(initial));
  return initial;
}

// `iter` by way of `fold`, with an accumulator that carries nothing.
template <class Action, class Key, class Compare, class Storage>
void iter_(Action&& action, const tree<Key, Compare, Storage>& t) {
  struct nothing {};
  (void)fold(
      [&action](const Key& key, nothing none) {
        action(key);
        return none;
      },
      t, nothing{});
}

// All keys in ascending order.
template <class Key, class Compare, class Storage>
[[nodiscard]] std::vector<Key> elements(const tree<Key, Compare, Storage>& t) {
  std::vector<Key> keys;
  iter([&keys](const Key& key) { keys.push_back(key); }, t);
  return keys;
}

// Whether two trees hold the same keys in the same order, whatever their
// shapes. Both are enumerated side by side and the walk stops at the first
// difference; no list of keys is built.
template <class Key, class Compare, class Storage>
[[nodiscard]] bool same_fringe(const tree<Key, Compare, Storage>& first, const tree<Key, Compare, Storage>& second) {
  detail::in_order<tree<Key, Compare, Storage>> a(first);
  detail::in_order<tree<Key, Compare, Storage>> b(second);
  for (;;) {
    const Key* x = a.next();
    const Key* y = b.next();
    if (x == nullptr || y == nullptr) return x == y;
    if (Compare{}(*x, *y) != 0) return false;
  }
}

}  // namespace joinery
