// Building trees from keys in ascending order with the halves forked: the
// balanced build of the range constructor, its stable sort of the keys by
// value, and the shape that inserting keys one by one in ascending order
// gives (partition's). Each makes exactly the records of its sequential
// counterpart.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "../engines/build.hpp"
#include "../node.hpp"
#include "../order.hpp"
#include "fork.hpp"
#include "pack.hpp"

namespace joinery::detail {

// The balanced tree of the `n` ascending keys at(lo), ..., at(lo + n - 1),
// as `balanced` makes it.
template <class Tree, class At>
[[nodiscard]] Tree balanced_forking(std::size_t lo, std::size_t n, At& at, fork_budget budget) {
  if (!budget.forks(n)) {
    const build_run<Tree> run(n, false);
    return balanced<Tree>(lo, n, at);
  }
  const std::size_t half = n / 2;
  Tree left;
  Tree right;
  fork([&] { left = balanced_forking<Tree>(lo, half, at, budget.below()); },
       [&] { right = balanced_forking<Tree>(lo + half + 1, n - half - 1, at, budget.below()); });
  return node_over_halves<Tree>(std::move(left), at(lo + half), std::move(right));
}

// The balanced tree of the `n` ascending keys at(0), ..., at(n - 1), made
// as one build.
template <class Tree, class At>
[[nodiscard]] Tree built_forking(std::size_t n, At& at) {
  const build_run<Tree> run(n, true);
  return balanced_forking<Tree>(0, n, at, fork_budget::for_keys(n));
}

// Merges the ascending runs a[0, na) and b[0, nb) into `out`, whose places
// are alive, moving the keys, stably: of equivalent keys, those of `a`
// first. The larger run's middle key goes straight to its place, found by a
// binary search in the other run, and the two merges on either side of it
// are forked.
template <class Compare, class Key>
void merge_forking(Key* a, std::size_t na, Key* b, std::size_t nb, Key* out, fork_budget budget) {
  using order = detail::order<Compare>;
  if (!budget.forks(na + nb)) {
    merge_runs<Compare>(a, na, b, nb, out);
    return;
  }
  const auto less = [](const Key& x, const Key& y) { return order::less(x, y); };
  std::size_t i;
  std::size_t j;
  if (na >= nb) {
    // a[i], after the keys of `b` below it and before those equivalent.
    i = na / 2;
    j = static_cast<std::size_t>(std::lower_bound(b, b + nb, a[i], less) - b);
    out[i + j] = std::move(a[i]);
    fork([&] { merge_forking<Compare>(a, i, b, j, out, budget.below()); },
         [&] { merge_forking<Compare>(a + i + 1, na - i - 1, b + j, nb - j, out + i + j + 1, budget.below()); });
  } else {
    // b[j], after the keys of `a` below or equivalent to it.
    j = nb / 2;
    i = static_cast<std::size_t>(std::upper_bound(a, a + na, b[j], less) - a);
    out[i + j] = std::move(b[j]);
    fork([&] { merge_forking<Compare>(a, i, b, j, out, budget.below()); },
         [&] { merge_forking<Compare>(a + i, na - i, b + j + 1, nb - j - 1, out + i + j + 1, budget.below()); });
  }
}

// Sorts keys[0, n) stably, with room[0, n), alive too, for the merges, the
// halves sorted at once and merged by merge_forking; the result is left in
// `keys` when `in_place`, else in `room`, and the two arrays take turns
// level by level so that nothing is moved back but at the leaves.
template <class Compare, class Key>
void sort_forking(Key* keys, Key* room, std::size_t n, bool in_place, fork_budget budget) {
  if (!budget.forks(n)) {
    Key* const sorted = sort_keys<Compare>(keys, room, n);
    Key* const wanted = in_place ? keys : room;
    if (sorted != wanted) {
      for (std::size_t i = 0; i < n; ++i) wanted[i] = std::move(sorted[i]);
    }
    return;
  }
  const std::size_t half = n / 2;
  fork([&] { sort_forking<Compare>(keys, room, half, !in_place, budget.below()); },
       [&] { sort_forking<Compare>(keys + half, room + half, n - half, !in_place, budget.below()); });
  if (in_place) {
    merge_forking<Compare>(room, half, room + half, n - half, keys, budget.below());
  } else {
    merge_forking<Compare>(keys, half, keys + half, n - half, room, budget.below());
  }
}

// Calls body(lo, hi) for the blocks of `fork_grain` indices that [0, n)
// falls into, forked.
template <class Body>
void for_each_block(std::size_t n, Body body) {
  const std::size_t blocks = (n + fork_grain - 1) / fork_grain;
  auto each = [&](std::size_t b) { body(b * fork_grain, (b + 1) * fork_grain < n ? (b + 1) * fork_grain : n); };
  for_each_index(0, blocks, each, fork_budget::for_keys(blocks));
}

// Of each run of equivalent keys among the `n` sorted keys in `sorted`,
// the first alone, moved to `kept`, whose places are alive; returns how
// many are kept.
template <class Compare, class Key>
[[nodiscard]] std::size_t keep_first_of_equivalents_forking(Key* sorted, std::size_t n, Key* kept) {
  using order = detail::order<Compare>;
  scratch<unsigned char> first_of_run(n);
  unsigned char* const flags = first_of_run.get();
  for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo; i < hi; ++i) flags[i] = i == 0 || order::less(sorted[i - 1], sorted[i]) ? 1 : 0;
  });
  const packing firsts(flags, n);
  firsts.pack<Key>(sorted, kept, nullptr);
  return firsts.kept();
}

// The keys of `keys` and the room of `room` made ready for a sort, as
// make_room makes them, the keys moved block by block on the workers.
template <moved_in_place Key>
[[nodiscard]] sort_space<Key> make_room_in_parallel(key_buffer<Key>& keys, key_buffer<Key>& room) {
  if constexpr (bare_keys<Key>) {
    return make_room(keys, room);
  } else {
    const std::size_t n = keys.size();
    room.reserve(n);
    Key* const from = keys.data();
    Key* const to = room.data();
    for_each_block(n, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) ::new (static_cast<void*>(to + i)) Key(std::move(from[i]));
    });
    room.adopt(n);
    return {to, from};
  }
}

// Sorts items[0, n) stably on the workers, with other[0, n) as room, and
// keeps the first of each run of equivalent ones at the front of `items`;
// returns how many are kept.
template <class Compare, class T>
[[nodiscard]] std::size_t sort_unique_forking(T* items, T* other, std::size_t n) {
  sort_forking<Compare>(items, other, n, false, fork_budget::for_keys(n));
  return keep_first_of_equivalents_forking<Compare>(other, n, items);
}

// build_sorted_keys, with the sort on the workers.
template <class Compare, class Key, class Build>
[[nodiscard]] auto build_sorted_keys_in_parallel(key_buffer<Key>& keys, key_buffer<Key>& room, Build& build) {
  const std::size_t n = keys.size();
  if constexpr (moved_in_place<Key>) {
    const sort_space<Key> space = make_room_in_parallel(keys, room);
    const std::size_t kept = sort_unique_forking<Compare>(space.keys, space.room, n);
    Key* const sorted = space.keys;
    auto at = [sorted](std::size_t i) -> Key&& { return std::move(sorted[i]); };
    return build(kept, at);
  } else {
    scratch<const Key*> items(n);
    scratch<const Key*> other(n);
    const Key** const sorted = items.get();
    for_each_block(n, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) sorted[i] = &keys[i];
    });
    const std::size_t kept = sort_unique_forking<by_pointee<Compare>>(sorted, other.get(), n);
    auto at = [sorted](std::size_t i) -> Key&& { return std::move(const_cast<Key&>(*sorted[i])); };
    return build(kept, at);
  }
}

// Keys that stay in place in a range indexed in O(1), as a vector's do: they
// are read where they are on every worker, and copied once from there, into
// their records when they ascend and else into the keys to sort.
template <class Key, class Iterator, class Sentinel>
concept keys_in_place = std::is_same_v<Iterator, Sentinel> && requires(Iterator i, std::size_t n) {
  requires std::is_same_v<decltype(*i), const Key&> || std::is_same_v<decltype(*i), Key&>;
  { i[static_cast<decltype(i - i)>(n)] } -> std::same_as<decltype(*i)>;
  static_cast<std::size_t>(i - i);
};

// Copies first[0, n) into the room of `keys`, block by block on the
// workers. Should a copy throw, the copies made are ended before the
// exception passes on, and `keys` is left empty.
template <class Key, class Iterator>
void copy_in_parallel(Iterator first, std::size_t n, key_buffer<Key>& keys) {
  using step = decltype(first - first);
  keys.reserve(n);
  Key* const to = keys.data();
  if constexpr (std::is_nothrow_copy_constructible_v<Key>) {
    for_each_block(n, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) ::new (static_cast<void*>(to + i)) Key(first[static_cast<step>(i)]);
    });
  } else {
    // Which blocks are whole; a block that fails ends its own copies.
    const std::size_t blocks = (n + fork_grain - 1) / fork_grain;
    scratch<unsigned char> whole(blocks);
    unsigned char* const made = whole.get();
    for (std::size_t b = 0; b < blocks; ++b) made[b] = 0;
    try {
      for_each_block(n, [&](std::size_t lo, std::size_t hi) {
        std::size_t i = lo;
        try {
          for (; i < hi; ++i) ::new (static_cast<void*>(to + i)) Key(first[static_cast<step>(i)]);
        } catch (...) {
          while (i-- > lo) to[i].~Key();
          throw;
        }
        made[lo / fork_grain] = 1;
      });
    } catch (...) {
      for (std::size_t b = 0; b < blocks; ++b) {
        if (made[b] == 0) continue;
        const std::size_t hi = (b + 1) * fork_grain < n ? (b + 1) * fork_grain : n;
        for (std::size_t i = b * fork_grain; i < hi; ++i) to[i].~Key();
      }
      throw;
    }
  }
  keys.adopt(n);
}

// The set of the keys of such a range, as build_from makes it.
template <class Tree, class Iterator>
[[nodiscard]] Tree build_in_place_in_parallel(Iterator first, Iterator last) {
  using Key = typename Tree::key_type;
  using Compare = typename Tree::key_order;
  using order = detail::order<Compare>;
  using step = decltype(last - first);
  const auto n = static_cast<std::size_t>(last - first);
  if (n == 0) return Tree{};
  // Whether each block's keys ascend, its first against the last of the
  // block before.
  const std::size_t blocks = (n + fork_grain - 1) / fork_grain;
  scratch<unsigned char> ascends(blocks);
  unsigned char* const block_ascends = ascends.get();
  for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    bool ascending = true;
    for (std::size_t i = lo == 0 ? 1 : lo; i < hi && ascending; ++i) {
      ascending = order::less(first[static_cast<step>(i - 1)], first[static_cast<step>(i)]);
    }
    block_ascends[lo / fork_grain] = ascending ? 1 : 0;
  });
  bool ascending = true;
  for (std::size_t b = 0; b < blocks && ascending; ++b) ascending = block_ascends[b] != 0;
  if (ascending) {
    auto at = [first](std::size_t i) -> const Key& { return first[static_cast<step>(i)]; };
    return built_forking<Tree>(n, at);
  }
  // As build_from: sorted stably, the first given of equivalent keys kept;
  // by value, copied first, or by pointers to them where they are.
  auto build = [](std::size_t kept, auto& at) { return built_forking<Tree>(kept, at); };
  if constexpr (moved_in_place<Key>) {
    key_buffer<Key> keys;
    copy_in_parallel(first, n, keys);
    key_buffer<Key> room;
    return build_sorted_keys_in_parallel<Compare>(keys, room, build);
  } else {
    scratch<const Key*> items(n);
    scratch<const Key*> other(n);
    const Key** const sorted = items.get();
    for_each_block(n, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) sorted[i] = std::addressof(first[static_cast<step>(i)]);
    });
    const std::size_t kept = sort_unique_forking<by_pointee<Compare>>(sorted, other.get(), n);
    auto at = [sorted](std::size_t i) -> const Key& { return *sorted[i]; };
    return build(kept, at);
  }
}

// The set of the keys in [first, last), as build_from makes it.
template <class Tree, class InputIterator, class Sentinel>
[[nodiscard]] Tree build_from_in_parallel(InputIterator first, Sentinel last) {
  if (single_worker()) return build_from<Tree>(std::move(first), std::move(last));
  using Key = typename Tree::key_type;
  using Compare = typename Tree::key_order;
  if constexpr (keys_in_place<Key, InputIterator, Sentinel>) {
    return build_in_place_in_parallel<Tree>(std::move(first), std::move(last));
  } else {
    key_buffer<Key> room;
    return build_sorted_by<Tree>(
        std::move(first), std::move(last),
        [&room](key_buffer<Key>& keys, auto& build) {
          return build_sorted_keys_in_parallel<Compare>(keys, room, build);
        },
        [](std::size_t n, auto& at) { return built_forking<Tree>(n, at); });
  }
}

// The tree that inserting the ascending keys at(lo), ..., at(lo + m - 1) one
// by one gives, for a scheme that says what it is (scheme.hpp): S(m) for
// AVL. The recursion runs down the right spine, as long as S(m) is high.
template <class Tree, class At>
[[nodiscard]] Tree ascending_forking(std::size_t lo, std::size_t m, At& at, fork_budget budget) {
  if (m == 0) return Tree{};
  const std::size_t l = Tree::balance_type::ascending_left_size(m);
  Tree left;
  Tree right;
  if (budget.forks(m)) {
    fork([&] { left = balanced_forking<Tree>(lo, l, at, budget.below()); },
         [&] { right = ascending_forking<Tree>(lo + l + 1, m - l - 1, at, budget.below()); });
  } else {
    const build_run<Tree> run(l, false);
    left = balanced<Tree>(lo, l, at);
    right = ascending_forking<Tree>(lo + l + 1, m - l - 1, at, budget);
  }
  return make_node<Tree>(std::move(left), at(lo + l), std::move(right));
}

}  // namespace joinery::detail
