/// \file
/// Read-only operations: `is_empty`, `mem`, the in-order traversals `iter`,
/// `fold` and `iter_`, `same_fringe`, the lazy comparison of two fringes
/// (the ascending list of keys is `elements`, elements.hpp), and
/// `measured_height`.
///
/// None changes a tree, and none makes a record. `mem` is a loop along one
/// search path; the traversals keep their path in a stack that stays inline
/// for any balanced tree, so that on such trees `is_empty`, `mem`, `iter`
/// and `fold` allocate nothing, and a degenerate tree never deepens the
/// call stack (on a tree made with `node` deeper than a balanced tree can
/// be, the stack moves to the heap, and may throw `std::bad_alloc`).
/// Besides that, they throw only what the comparison or the functions given
/// throw.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "detail/prefetch.hpp"
#include "detail/select.hpp"
#include "detail/small_stack.hpp"
#include "engines/in_order.hpp"
#include "node.hpp"
#include "order.hpp"

namespace joinery {

/// Whether `t` holds no key. O(1).
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] bool is_empty(const tree<Key, Compare, Storage, Balance>& t) noexcept {
  return !t;
}

namespace detail {

// Whether `step(parts..., accumulator)` can be called with an accumulator
// handed over, and its result made the next accumulator: what `fold` asks
// of its step.
template <class Step, class Accumulator, class... Parts>
concept folds_with = std::is_invocable_v<Step&, Parts..., Accumulator&&> &&
    std::is_assignable_v<Accumulator&, std::invoke_result_t<Step&, Parts..., Accumulator&&>>;

// Whether a key equivalent to `key` is in the tree under `at`, each stored
// key compared with `key` as the second operand.
template <class Compare, class Record, class Probe>
[[nodiscard]] bool holds(const Record* at, const Probe& key) {
  using order = detail::order<Compare>;
  // Descends to a leaf, keeping the last record whose key is not below
  // `key`, and compares once at the end. With no early exit the step is a
  // choice between two pointers, made branch-free: a branch here would be
  // mispredicted at every other level, and each misprediction would throw
  // away the loads of the next look-up that the processor had already
  // started.
  const Record* candidate = nullptr;
  while (at != nullptr) {
    // Both children are asked for before the comparison decides between
    // them, so the next record's cache miss starts a comparison earlier.
    const Record* left = at->left.get();
    const Record* right = at->right.get();
    prefetch_record(left);
    prefetch_record(right);
    const bool above = order::greater(key, at->key);
    candidate = select(above, candidate, at);
    at = select(above, right, left);
  }
  return candidate != nullptr && !order::less(key, candidate->key);
}

}  // namespace detail

/// Whether a key equivalent to `key` is in `t`: one descent, O(log n),
/// that allocates nothing. Throws only what the comparison throws.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] bool mem(const std::type_identity_t<Key>& key, const tree<Key, Compare, Storage, Balance>& t) {
  return detail::holds<Compare>(t.get(), key);
}

/// Calls `action(key)` for every key of `t` in ascending order. O(n), and
/// no recursion whatever the shape of `t`. If `action` throws, the walk
/// stops there and the exception passes through.
template <class Action, class Key, class Compare, class Storage, class Balance>
void iter(Action&& action, const tree<Key, Compare, Storage, Balance>& t) {
  detail::in_order<tree<Key, Compare, Storage, Balance>> keys(t);
  while (const Key* key = keys.next()) action(*key);
}

/// Calls `step(key, accumulator)` for every key of `t` in ascending order,
/// each call receiving the previous one's result (`initial` for the first),
/// and returns the last result: `initial` for the empty tree. O(n).
///
/// Note the order of the arguments: the key first, then the accumulator,
/// the opposite of `std::accumulate` (`std::accumulate(t.begin(), t.end(),
/// initial, f)` calls `f(accumulator, key)`). A step that cannot be called
/// so, or whose result cannot be the next accumulator, is refused with one
/// message that says so.
template <class Step, class Key, class Compare, class Storage, class Balance, class Accumulator>
[[nodiscard]] Accumulator fold(Step&& step, const tree<Key, Compare, Storage, Balance>& t, Accumulator initial) {
  constexpr bool callable = detail::folds_with<Step, Accumulator, const Key&>;
  if constexpr (!callable) {
    static_assert(callable,
                  "joinery: fold calls step(key, accumulator), the key first (std::accumulate calls its step the "
                  "other way round, accumulator first), and keeps what it returns as the next accumulator");
    return initial;
  } else {
    detail::in_order<tree<Key, Compare, Storage, Balance>> keys(t);
    while (const Key* key = keys.next()) initial = step(*key, std::move(initial));
    return initial;
  }
}

/// The same as `iter`, by way of `fold` with an accumulator that carries
/// nothing.
template <class Action, class Key, class Compare, class Storage, class Balance>
void iter_(Action&& action, const tree<Key, Compare, Storage, Balance>& t) {
  struct nothing {};
  (void)fold(
      [&action](const Key& key, nothing none) {
        action(key);
        return none;
      },
      t, nothing{});
}

/// Whether two trees hold the same keys (compared by `Compare`) in the same
/// order, whatever their shapes. Both are enumerated side by side and the
/// walk stops at the first difference, O(n) at most; no list of keys is
/// built.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] bool same_fringe(const tree<Key, Compare, Storage, Balance>& first,
                               const tree<Key, Compare, Storage, Balance>& second) {
  detail::in_order<tree<Key, Compare, Storage, Balance>> a(first);
  detail::in_order<tree<Key, Compare, Storage, Balance>> b(second);
  for (;;) {
    const Key* x = a.next();
    const Key* y = b.next();
    if (x == nullptr || y == nullptr) return x == y;
    if (detail::order<Compare>::compare(*x, *y) != 0) return false;
  }
}

/// The height of `t`, counted: 0 when empty, else the number of nodes on
/// its longest downward path. A walk of every record, O(n), for a tree of
/// any scheme and any shape, with no recursion (on a tree made with `node`
/// deeper than a balanced tree can be, its stack moves to the heap, and may
/// throw `std::bad_alloc`). An AVL tree keeps its height: `height(t)` reads
/// it in O(1).
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::ptrdiff_t measured_height(const tree<Key, Compare, Storage, Balance>& t) {
  using record = typename tree<Key, Compare, Storage, Balance>::record;
  struct pending {
    const record* at;
    std::ptrdiff_t depth;  // nodes from the root to it, itself included
  };
  std::ptrdiff_t highest = 0;
  detail::small_stack<pending> stack;
  if (t) stack.push({t.get(), 1});
  while (!stack.empty()) {
    const pending p = stack.pop();
    if (p.depth > highest) highest = p.depth;
    if (p.at->left) stack.push({p.at->left.get(), p.depth + 1});
    if (p.at->right) stack.push({p.at->right.get(), p.depth + 1});
  }
  return highest;
}

}  // namespace joinery
