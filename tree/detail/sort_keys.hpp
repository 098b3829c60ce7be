// Keys gathered by value, and their stable sort, for the builds of sets
// from keys in any order.
//
// The keys are sorted where they lie, in one contiguous run, and not
// through pointers to them: every comparison then reads memory in order
// instead of following a pointer into it. (Keys that cannot be moved so,
// without a throw, are sorted by pointers, by the same code.) The sort is a merge sort, which
// keeps equivalent keys in the order given, between the run and a second
// one of the same length: runs of a few keys by insertion, then merges of
// runs twice as long at each pass, the two runs taking turns as source and
// destination. Each step of a merge chooses its key by a conditional move,
// since which run gives the next key is a coin toss on keys in random
// order.
//
// It is written here rather than taken from <algorithm>, which would more
// than double what a user of the set header parses.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "../order.hpp"
#include "select.hpp"

namespace joinery::detail {

// Keys copied in as they come, in raw storage that grows by doubling: the
// first size() are alive.
template <class Key>
class key_buffer {
 public:
  key_buffer() noexcept = default;
  key_buffer(const key_buffer&) = delete;
  key_buffer& operator=(const key_buffer&) = delete;
  ~key_buffer() {
    destroy_from(0);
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
  // Keeps the first `n` keys alive and ends the others.
  void truncate(std::size_t n) noexcept {
    destroy_from(n);
    size_ = n;
  }
  // Counts the first `n` places of the reserved room as alive: the caller
  // made their keys in place, or the keys are bytes (bare_keys), which
  // live in any storage without being made.
  void adopt(std::size_t n) noexcept { size_ = n; }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] Key* data() noexcept { return keys_; }
  [[nodiscard]] Key& operator[](std::size_t i) noexcept { return keys_[i]; }

 private:
  void destroy_from(std::size_t n) noexcept {
    if constexpr (!std::is_trivially_destructible_v<Key>) {
      for (std::size_t i = n; i < size_; ++i) keys_[i].~Key();
    }
  }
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
    destroy_from(0);
    ::operator delete (keys_, std::align_val_t{alignof(Key)});
    keys_ = fresh;
    capacity_ = longer;
  }

  Key* keys_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Keys whose copies are copies of their bytes: they need not be made before
// a sort moves keys into their places.
template <class Key>
inline constexpr bool bare_keys = std::is_trivially_copyable_v<Key>;

// Keys that a sort moves where they lie: their moves cannot throw, and they
// can be assigned. Others (a key with a copy and no move, or a map's entry,
// whose key is const) are sorted by pointers to them, where they lie, with
// the same sort.
template <class Key>
concept moved_in_place = std::is_nothrow_move_constructible_v<Key> && std::is_nothrow_move_assignable_v<Key>;

// The order of pointers by the keys they point to, as a less-than.
template <class Compare>
struct by_pointee {
  template <class Key>
  [[nodiscard]] bool operator()(const Key* a, const Key* b) const {
    return order<Compare>::less(*a, *b);
  }
};

// The `n` keys of a buffer, and as many alive places beside them, for a
// sort to move keys between.
template <class Key>
struct sort_space {
  Key* keys;
  Key* room;
};

// The keys of `keys` and the room of `room`, made ready for a sort: the keys
// are moved into `room`, which leaves the places they left behind alive as
// the room; bare keys stay where they are, beside room whose places are
// counted as alive without being made.
template <moved_in_place Key>
[[nodiscard]] sort_space<Key> make_room(key_buffer<Key>& keys, key_buffer<Key>& room) {
  const std::size_t n = keys.size();
  room.reserve(n);
  if constexpr (bare_keys<Key>) {
    room.adopt(n);
    return {keys.data(), room.data()};
  } else {
    for (std::size_t i = 0; i < n; ++i) room.push_back(std::move(keys[i]));
    return {room.data(), keys.data()};
  }
}

// Sorts keys[lo, hi) stably by insertion.
template <class Compare, class Key>
void insertion_sort(Key* keys, std::size_t lo, std::size_t hi) {
  using order = detail::order<Compare>;
  for (std::size_t i = lo + 1; i < hi; ++i) {
    if (!order::less(keys[i], keys[i - 1])) continue;
    Key moving = std::move(keys[i]);
    std::size_t j = i;
    for (; j > lo && order::less(moving, keys[j - 1]); --j) keys[j] = std::move(keys[j - 1]);
    keys[j] = std::move(moving);
  }
}

// Moves the merge of the ascending runs a[0, na) and b[0, nb) into `out`,
// whose places are alive, stably: of equivalent keys, those of `a` first.
template <class Compare, class Key>
void merge_runs(Key* a, std::size_t na, Key* b, std::size_t nb, Key* out) {
  using order = detail::order<Compare>;
  Key* const a_end = a + na;
  Key* const b_end = b + nb;
  if (na != 0 && nb != 0) {
    for (;;) {
      const bool later = order::less(*b, *a);
      *out++ = std::move(*select(later, b, a));
      a += !later;
      b += later;
      if (a == a_end || b == b_end) break;
    }
  }
  while (a != a_end) *out++ = std::move(*a++);
  while (b != b_end) *out++ = std::move(*b++);
}

// Keys sorted at a time by insertion before the first merge.
inline constexpr std::size_t insertion_run = 16;

// Sorts keys[0, n) stably, with room[0, n), alive too, for the merges;
// returns the one of the two that holds the sorted keys.
template <class Compare, class Key>
[[nodiscard]] Key* sort_keys(Key* keys, Key* room, std::size_t n) {
  for (std::size_t lo = 0; lo < n; lo += insertion_run) {
    insertion_sort<Compare>(keys, lo, lo + insertion_run < n ? lo + insertion_run : n);
  }
  Key* from = keys;
  Key* to = room;
  for (std::size_t width = insertion_run; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = lo + width < n ? lo + width : n;
      const std::size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      merge_runs<Compare>(from + lo, mid - lo, from + mid, hi - mid, to + lo);
    }
    Key* const done = to;
    to = from;
    from = done;
  }
  return from;
}

// Of each run of equivalent keys among the `n` sorted keys, the first
// alone, moved to the front; returns how many are kept.
template <class Compare, class Key>
[[nodiscard]] std::size_t keep_first_of_equivalents(Key* keys, std::size_t n) {
  using order = detail::order<Compare>;
  if (n == 0) return 0;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < n; ++i) {
    if (order::less(keys[kept - 1], keys[i])) {
      if (kept != i) keys[kept] = std::move(keys[i]);
      ++kept;
    }
  }
  return kept;
}

}  // namespace joinery::detail
