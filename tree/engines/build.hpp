// Building a balanced tree from keys given in any order.
//
// Keys in ascending order are built in O(n): the key with half of the keys
// below it goes to the root (the upper of the two middle keys for an even
// count), and each half is built the same way, so the two subtrees of every
// node differ in size by at most one and in height by at most one. The
// halves are joined around the key by the tree's scheme, which for AVL and
// weight-balanced trees is the node itself, and for the others makes what
// their records keep (a colour, the heap order of priorities) in O(n) in all.
// Keys given in any other order are gathered by value and sorted, stably
// (detail/sort_keys.hpp), and of equivalent keys the first given is kept;
// then the same build takes them in order.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "../detail/build_run.hpp"
#include "../detail/inline.hpp"
#include "../detail/sort_keys.hpp"
#include "../node.hpp"
#include "../order.hpp"

namespace joinery::detail {

// A plain array of `n` values, freed with its owner.
template <class T>
class scratch {
 public:
  explicit scratch(std::size_t n) : items_(static_cast<T*>(::operator new(n * sizeof(T)))) {}
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  ~scratch() { ::operator delete(items_); }
  [[nodiscard]] T* get() noexcept { return items_; }
  [[nodiscard]] const T* get() const noexcept { return items_; }

 private:
  T* items_;
};

// The node over two halves built alike from ascending keys, their sizes
// differing by at most one: made directly for a scheme that says such a node
// is in balance (scheme.hpp), and otherwise joined by the scheme's join.
template <class Tree, class Left, class Key, class Right>
[[nodiscard]] JOINERY_ALWAYS_INLINE Tree node_over_halves(Left&& left, Key&& key, Right&& right) {
  if constexpr (requires { requires Tree::balance_type::balanced_halves; }) {
    return make_node<Tree>(std::forward<Left>(left), std::forward<Key>(key), std::forward<Right>(right));
  } else {
    return join_of<Tree>(std::forward<Left>(left), std::forward<Key>(key), std::forward<Right>(right));
  }
}

// The balanced tree of the `n` keys at(lo), ..., at(lo + n - 1), which
// ascend. The recursion is as deep as the tree it builds, below 33 levels
// for any count of keys a tree may hold.
template <class Tree, class At>
[[nodiscard]] Tree balanced(std::size_t lo, std::size_t n, At& at) {
  if (n == 0) return Tree{};
  const std::size_t half = n / 2;
  Tree left = balanced<Tree>(lo, half, at);
  typename Tree::key_type key = at(lo + half);
  Tree right = balanced<Tree>(lo + half + 1, n - half - 1, at);
  return node_over_halves<Tree>(std::move(left), std::move(key), std::move(right));
}

// The same tree of the next `n` (at least one) ascending keys read from
// `next`, which is left after them: the keys are read in order, each copied
// into its record. Half of the records are leaves and a quarter have a
// leaf alone below them, so those are made without a call for their empty
// sides.
template <class Tree, class Iterator>
[[nodiscard]] Tree balanced_from(std::size_t n, Iterator& next) {
  if (n == 1) {
    Tree leaf = node_over_halves<Tree>(Tree{}, *next, Tree{});
    ++next;
    return leaf;
  }
  const std::size_t half = n / 2;
  Tree left = balanced_from<Tree>(half, next);
  const Iterator key = next;
  ++next;
  Tree right = n - half - 1 == 0 ? Tree{} : balanced_from<Tree>(n - half - 1, next);
  return node_over_halves<Tree>(std::move(left), *key, std::move(right));
}

// Whether keys can be read from [first, last) twice, as balanced_from does
// after counting them: an iterator that steps back is multi-pass. (The
// standard concepts would say so of forward iterators too, but <iterator>
// would triple what the set header parses.) Its keys must be of the tree's
// own type, so that reading them compares and copies nothing else.
template <class Key, class Iterator>
concept rereadable_keys = std::is_copy_constructible_v<Iterator> && requires(Iterator i) {
  --i;
  requires std::is_same_v<std::remove_cvref_t<decltype(*i)>, Key>;
};

// Sorts the `n` keys of `keys` stably, keeps the first of each run of
// equivalent keys, and returns build(kept, at) of the kept keys, at(i) the
// i-th of them as an rvalue to be moved into its record. Keys that move
// where they lie are sorted by value, with `room` for the sort; others by
// pointers to them.
template <class Compare, class Key, class Build>
[[nodiscard]] auto build_sorted_keys(key_buffer<Key>& keys, key_buffer<Key>& room, Build& build) {
  const std::size_t n = keys.size();
  if constexpr (moved_in_place<Key>) {
    const sort_space<Key> space = make_room(keys, room);
    Key* const sorted = sort_keys<Compare>(space.keys, space.room, n);
    const std::size_t kept = keep_first_of_equivalents<Compare>(sorted, n);
    auto at = [sorted](std::size_t i) -> Key&& { return std::move(sorted[i]); };
    return build(kept, at);
  } else {
    scratch<const Key*> items(n);
    scratch<const Key*> other(n);
    for (std::size_t i = 0; i < n; ++i) items.get()[i] = &keys[i];
    const Key** const sorted = sort_keys<by_pointee<Compare>>(items.get(), other.get(), n);
    const std::size_t kept = keep_first_of_equivalents<by_pointee<Compare>>(sorted, n);
    auto at = [sorted](std::size_t i) -> Key&& { return std::move(const_cast<Key&>(*sorted[i])); };
    return build(kept, at);
  }
}

// The set of the keys in [first, last), made in two steps that the caller
// gives: `sort_unique(keys, build)` sorts the key_buffer `keys` stably,
// keeps the first of each run of equivalent keys, and returns what `build`
// makes of them; `build(n, at)` makes the balanced tree of the `n`
// ascending keys at(0), ..., at(n - 1), each an rvalue to be moved into its
// record.
template <class Tree, class SortUnique, class Build, class InputIterator, class Sentinel>
[[nodiscard]] Tree build_sorted_by(InputIterator first, Sentinel last, SortUnique sort_unique, Build build) {
  using Key = typename Tree::key_type;
  using order = detail::order<typename Tree::key_order>;
  key_buffer<Key> keys;
  if constexpr (rereadable_keys<Key, InputIterator>) {
    std::size_t count = 0;
    for (InputIterator i = first; i != last; ++i) ++count;
    keys.reserve(count);
  }
  for (; first != last; ++first) keys.push_back(*first);
  const std::size_t n = keys.size();

  bool ascending = true;
  for (std::size_t i = 1; i < n && ascending; ++i) ascending = order::less(keys[i - 1], keys[i]);
  if (ascending) {
    auto at = [&keys](std::size_t i) -> Key&& { return std::move(keys[i]); };
    return build(n, at);
  }
  return sort_unique(keys, build);
}

// The set of the keys in [first, last).
template <class Tree, class InputIterator, class Sentinel>
[[nodiscard]] Tree build_from(InputIterator first, Sentinel last) {
  using Key = typename Tree::key_type;
  using Compare = typename Tree::key_order;
  if constexpr (rereadable_keys<Key, InputIterator>) {
    using order = detail::order<Compare>;
    if (first == last) return Tree{};
    // Counted while they ascend; the first that does not sends them all to
    // the sort.
    std::size_t n = 1;
    bool ascending = true;
    for (InputIterator previous = first, i = first; ascending && ++i != last; previous = i, ++n) {
      ascending = order::less(*previous, *i);
    }
    if (ascending) {
      const build_run<Tree> run(n, true);
      return balanced_from<Tree>(n, first);
    }
  }
  key_buffer<Key> room;
  return build_sorted_by<Tree>(
      std::move(first), std::move(last),
      [&room](key_buffer<Key>& keys, auto& build) { return build_sorted_keys<Compare>(keys, room, build); },
      [](std::size_t n, auto& at) {
        const build_run<Tree> run(n, true);
        return balanced<Tree>(0, n, at);
      });
}

}  // namespace joinery::detail
