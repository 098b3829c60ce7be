// Read-only operations: emptiness, membership, in-order traversal, the
// ascending list of keys and the lazy comparison of two fringes.
//
// None changes a tree. `mem` is a loop along one search path; the
// traversals keep their path in a stack that stays inline for any balanced
// tree, so `is_empty`, `mem`, `iter` and `fold` allocate nothing, and a
// degenerate tree never deepens the call stack.
#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "tree/node.hpp"
#include "tree/small_stack.hpp"

namespace joinery {

namespace detail {

// `condition ? yes : no` as a conditional move. The compiler's own choice
// between a branch and a move goes to the branch in a tree descent, where
// it is mispredicted at every other level.
template <class T>
[[nodiscard]] T* select(bool condition, T* yes, T* no) noexcept {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("test %[condition], %[condition]\n\tcmovne %[yes], %[no]"
      : [no] "+r"(no)
      : [condition] "r"(condition), [yes] "r"(yes)
      : "cc");
  return no;
#else
  return condition ? yes : no;
#endif
}

}  // namespace detail

template <class Key, class Compare>
[[nodiscard]] bool is_empty(const tree<Key, Compare>& t) noexcept {
  return !t;
}

template <class Key, class Compare>
[[nodiscard]] bool mem(const std::type_identity_t<Key>& key, const tree<Key, Compare>& t) {
  using record = typename tree<Key, Compare>::record;
  // Descends to a leaf, keeping the last record whose key is not below
  // `key`, and compares once at the end. With no early exit the step is a
  // choice between two pointers, which compiles to conditional moves: a
  // branch here would be mispredicted at every other level, and each
  // misprediction would throw away the loads of the next look-up that the
  // processor had already started.
  const record* candidate = nullptr;
  for (const record* at = t.get(); at != nullptr;) {
    // Both children are asked for before the comparison decides between
    // them, so the next record's cache miss starts a comparison earlier.
    const record* left = at->left.get();
    const record* right = at->right.get();
    detail::prefetch_record(left);
    detail::prefetch_record(right);
    const bool below = Compare{}(at->key, key) < 0;
    candidate = detail::select(below, candidate, at);
    at = detail::select(below, right, left);
  }
  return candidate != nullptr && Compare{}(key, candidate->key) == 0;
}

namespace detail {

// Yields the keys of a tree in ascending order, one at a time. The stack
// holds the records whose key comes next once their left subtree is done.
template <class Key, class Compare>
class in_order {
 public:
  explicit in_order(const tree<Key, Compare>& t) { descend(t.get()); }

  // The next key, or null at the end. The tree must outlive the cursor.
  [[nodiscard]] const Key* next() {
    if (pending_.empty()) return nullptr;
    const record* at = pending_.pop();
    descend(at->right.get());
    return &at->key;
  }

 private:
  using record = typename tree<Key, Compare>::record;

  void descend(const record* at) {
    for (; at != nullptr; at = at->left.get()) pending_.push(at);
  }

  small_stack<const record*> pending_;
};

}  // namespace detail

// Applies `action` to every key in ascending order.
template <class Action, class Key, class Compare>
void iter(Action&& action, const tree<Key, Compare>& t) {
  detail::in_order<Key, Compare> keys(t);
  while (const Key* key = keys.next()) action(*key);
}

// Calls step(key, accumulator) for every key in ascending order, each call
// receiving the previous one's result; returns the last accumulator.
template <class Step, class Key, class Compare, class Accumulator>
[[nodiscard]] Accumulator fold(Step&& step, const tree<Key, Compare>& t, Accumulator initial) {
  detail::in_order<Key, Compare> keys(t);
  while (const Key* key = keys.next()) initial = step(*key, std::move(initial));
  return initial;
}

// `iter` by way of `fold`, with an accumulator that carries nothing.
template <class Action, class Key, class Compare>
void iter_(Action&& action, const tree<Key, Compare>& t) {
  (void)fold(
      [&action](const Key& key, std::monostate nothing) {
        action(key);
        return nothing;
      },
      t, std::monostate{});
}

// All keys in ascending order.
template <class Key, class Compare>
[[nodiscard]] std::vector<Key> elements(const tree<Key, Compare>& t) {
  std::vector<Key> keys;
  iter([&keys](const Key& key) { keys.push_back(key); }, t);
  return keys;
}

// Whether two trees hold the same keys in the same order, whatever their
// shapes. Both are enumerated side by side and the walk stops at the first
// difference; no list of keys is built.
template <class Key, class Compare>
[[nodiscard]] bool same_fringe(const tree<Key, Compare>& first, const tree<Key, Compare>& second) {
  detail::in_order<Key, Compare> a(first);
  detail::in_order<Key, Compare> b(second);
  for (;;) {
    const Key* x = a.next();
    const Key* y = b.next();
    if (x == nullptr || y == nullptr) return x == y;
    if (Compare{}(*x, *y) != 0) return false;
  }
}

}  // namespace joinery
