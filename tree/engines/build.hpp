// Building a balanced tree from keys given in any order.
//
// Keys in ascending order are built in O(n): the key with half of the keys
// below it goes to the root (the upper of the two middle keys for an even
// count), and each half is built the same way, so the two subtrees of every
// node differ in size by at most one and in height by at most one. The
// halves are joined around the key by the tree's scheme, which for AVL and
// weight-balanced trees is the node itself, and for the others makes what
// their records keep (a colour, the heap order of priorities) in O(n) in all.
// Keys given in any other order are first sorted, stably, and of equivalent
// keys the first given is kept.
//
// The sort is a merge sort of pointers to the keys, written here rather than
// taken from <algorithm>, which would more than double what a user of the
// set header parses.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "../detail/inline.hpp"
#include "../node.hpp"
#include "../order.hpp"

namespace joinery::detail {

// Keys copied in as they come, in raw storage that grows by doubling.
template <class Key>
class key_buffer {
 public:
  key_buffer() noexcept = default;
  key_buffer(const key_buffer&) = delete;
  key_buffer& operator=(const key_buffer&) = delete;
  ~key_buffer() {
    for (std::size_t i = 0; i < size_; ++i) keys_[i].~Key();
    ::operator delete (keys_, std::align_val_t{alignof(Key)});
  }

  void reserve(std::size_t n) {
    if (n > capacity_) grow(n);
  }
  template <class From>
  void push_back(From&& key) {
    if (size_ == capacity_) grow(capacity_ == 0 ? 16 : 2 * capacity_);
    ::new (static_cast<void*>(keys_ + size_)) Key(std::forward<From>(key));
    ++size_;
  }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] Key& operator[](std::size_t i) noexcept { return keys_[i]; }

 private:
  void grow(std::size_t longer) {
    auto* const fresh = static_cast<Key*>(::operator new (longer * sizeof(Key), std::align_val_t{alignof(Key)}));
    std::size_t moved = 0;
    try {
      for (; moved < size_; ++moved) ::new (static_cast<void*>(fresh + moved)) Key(std::move_if_noexcept(keys_[moved]));
    } catch (...) {
      for (std::size_t i = 0; i < moved; ++i) fresh[i].~Key();
      ::operator delete (fresh, std::align_val_t{alignof(Key)});
      throw;
    }
    for (std::size_t i = 0; i < size_; ++i) keys_[i].~Key();
    ::operator delete (keys_, std::align_val_t{alignof(Key)});
    keys_ = fresh;
    capacity_ = longer;
  }

  Key* keys_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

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

// Sorts `n` pointers by the keys they point to, stably: runs of a few by
// insertion, then merges of runs twice as long at each pass.
template <class Compare, class Key>
void sort_by_key(const Key** items, std::size_t n) {
  using order = detail::order<Compare>;
  constexpr std::size_t run = 16;
  for (std::size_t lo = 0; lo < n; lo += run) {
    const std::size_t hi = lo + run < n ? lo + run : n;
    for (std::size_t i = lo + 1; i < hi; ++i) {
      const Key* moving = items[i];
      std::size_t j = i;
      for (; j > lo && order::less(*moving, *items[j - 1]); --j) items[j] = items[j - 1];
      items[j] = moving;
    }
  }
  if (n <= run) return;
  scratch<const Key*> other(n);
  const Key** from = items;
  const Key** to = other.get();
  for (std::size_t width = run; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = lo + width < n ? lo + width : n;
      const std::size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      std::size_t a = lo;
      std::size_t b = mid;
      std::size_t out = lo;
      // An equivalent key of the later run goes after, which keeps the sort
      // stable.
      while (a < mid && b < hi) to[out++] = order::less(*from[b], *from[a]) ? from[b++] : from[a++];
      while (a < mid) to[out++] = from[a++];
      while (b < hi) to[out++] = from[b++];
    }
    const Key** done = to;
    to = from;
    from = done;
  }
  if (from != items) {
    for (std::size_t i = 0; i < n; ++i) items[i] = from[i];
  }
}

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

// Of each run of equivalent keys among the `n` sorted pointers, the first
// alone, moved to the front; returns how many are kept.
template <class Compare, class Key>
[[nodiscard]] std::size_t keep_first_of_equivalents(const Key** items, std::size_t n) {
  using order = detail::order<Compare>;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (kept == 0 || order::less(*items[kept - 1], *items[i])) items[kept++] = items[i];
  }
  return kept;
}

// The set of the keys in [first, last), made in two steps that the caller
// gives: `sort_unique(items, n)` sorts `n` pointers to keys by their keys,
// stably, keeps the first of each run of equivalent keys at the front and
// returns how many it kept; `build(n, at)` makes the balanced tree of the
// `n` ascending keys at(0), ..., at(n - 1), each an rvalue to be moved into
// its record.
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

  scratch<const Key*> sorted(n);
  const Key** items = sorted.get();
  for (std::size_t i = 0; i < n; ++i) items[i] = &keys[i];
  // Of a run of equivalent keys, the first given is first after the stable
  // sort; the others are dropped.
  const std::size_t kept = sort_unique(items, n);
  auto at = [items](std::size_t i) -> Key&& { return std::move(const_cast<Key&>(*items[i])); };
  return build(kept, at);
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
    if (ascending) return balanced_from<Tree>(n, first);
  }
  return build_sorted_by<Tree>(
      std::move(first), std::move(last),
      [](const Key** items, std::size_t n) {
        sort_by_key<Compare>(items, n);
        return keep_first_of_equivalents<Compare>(items, n);
      },
      [](std::size_t n, auto& at) { return balanced<Tree>(0, n, at); });
}

}  // namespace joinery::detail
