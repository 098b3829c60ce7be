// Building trees from keys in ascending order with the halves forked: the
// balanced build of the range constructor, its stable sort, and the shape
// that inserting keys one by one in ascending order gives (partition's).
// Each makes exactly the records of its sequential counterpart.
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
  if (!budget.forks(n)) return balanced<Tree>(lo, n, at);
  const std::size_t half = n / 2;
  Tree left;
  Tree right;
  fork([&] { left = balanced_forking<Tree>(lo, half, at, budget.below()); },
       [&] { right = balanced_forking<Tree>(lo + half + 1, n - half - 1, at, budget.below()); });
  return node_over_halves<Tree>(std::move(left), at(lo + half), std::move(right));
}

// Merges the ascending runs a[0, na) and b[0, nb) into `out`, stably: of
// equivalent keys, those of `a` first. The larger run's middle key goes
// straight to its place, found by a binary search in the other run, and the
// two merges on either side of it are forked.
template <class Compare, class Key>
void merge_forking(const Key** a, std::size_t na, const Key** b, std::size_t nb, const Key** out, fork_budget budget) {
  using order = detail::order<Compare>;
  if (!budget.forks(na + nb)) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < na && j < nb) *out++ = order::less(*b[j], *a[i]) ? b[j++] : a[i++];
    while (i < na) *out++ = a[i++];
    while (j < nb) *out++ = b[j++];
    return;
  }
  const auto less = [](const Key* x, const Key* y) { return order::less(*x, *y); };
  std::size_t i;
  std::size_t j;
  if (na >= nb) {
    // a[i], after the keys of `b` below it and before those equivalent.
    i = na / 2;
    j = static_cast<std::size_t>(std::lower_bound(b, b + nb, a[i], less) - b);
    out[i + j] = a[i];
    fork([&] { merge_forking<Compare>(a, i, b, j, out, budget.below()); },
         [&] { merge_forking<Compare>(a + i + 1, na - i - 1, b + j, nb - j, out + i + j + 1, budget.below()); });
  } else {
    // b[j], after the keys of `a` below or equivalent to it.
    j = nb / 2;
    i = static_cast<std::size_t>(std::upper_bound(a, a + na, b[j], less) - a);
    out[i + j] = b[j];
    fork([&] { merge_forking<Compare>(a, i, b, j, out, budget.below()); },
         [&] { merge_forking<Compare>(a + i, na - i, b + j + 1, nb - j - 1, out + i + j + 1, budget.below()); });
  }
}

// Sorts items[0, n) by their keys, stably, with the halves sorted at once
// and merged by merge_forking; the result is left in `items` when
// `in_place`, else in `other`, and the two arrays take turns level by level
// so that nothing is copied back.
template <class Compare, class Key>
void sort_forking(const Key** items, const Key** other, std::size_t n, bool in_place, fork_budget budget) {
  if (!budget.forks(n)) {
    sort_by_key<Compare>(items, n);
    if (!in_place) {
      for (std::size_t i = 0; i < n; ++i) other[i] = items[i];
    }
    return;
  }
  const std::size_t half = n / 2;
  fork([&] { sort_forking<Compare>(items, other, half, !in_place, budget.below()); },
       [&] { sort_forking<Compare>(items + half, other + half, n - half, !in_place, budget.below()); });
  if (in_place) {
    merge_forking<Compare>(other, half, other + half, n - half, items, budget.below());
  } else {
    merge_forking<Compare>(items, half, items + half, n - half, other, budget.below());
  }
}

// Of each run of equivalent keys among the `n` sorted pointers in
// `sorted`, the first alone, in `kept`; returns how many are kept.
template <class Compare, class Key>
[[nodiscard]] std::size_t keep_first_of_equivalents_forking(const Key* const* sorted, std::size_t n, const Key** kept) {
  using order = detail::order<Compare>;
  scratch<unsigned char> first_of_run(n);
  unsigned char* const flags = first_of_run.get();
  const std::size_t blocks = (n + fork_grain - 1) / fork_grain;
  auto mark = [&](std::size_t b) {
    const std::size_t end = (b + 1) * fork_grain < n ? (b + 1) * fork_grain : n;
    for (std::size_t i = b * fork_grain; i < end; ++i) {
      flags[i] = i == 0 || order::less(*sorted[i - 1], *sorted[i]) ? 1 : 0;
    }
  };
  for_each_index(0, blocks, mark, fork_budget::for_keys(blocks));
  const packing firsts(flags, n);
  firsts.pack<const Key*>(sorted, kept, nullptr);
  return firsts.kept();
}

// Keys that stay in place in a range indexed in O(1), as a vector's do:
// they are sorted by pointers to them where they are and copied once, into
// their records, with nothing read on one thread alone.
template <class Key, class Iterator, class Sentinel>
concept keys_in_place = std::is_same_v<Iterator, Sentinel> && requires(Iterator i, std::size_t n) {
  requires std::is_same_v<decltype(*i), const Key&> || std::is_same_v<decltype(*i), Key&>;
  { i[static_cast<decltype(i - i)>(n)] } -> std::same_as<decltype(*i)>;
  static_cast<std::size_t>(i - i);
};

// The set of the keys of such a range, as build_from makes it.
template <class Tree, class Iterator>
[[nodiscard]] Tree build_in_place_in_parallel(Iterator first, Iterator last) {
  using Key = typename Tree::key_type;
  using Compare = typename Tree::key_order;
  using order = detail::order<Compare>;
  using step = decltype(last - first);
  const auto n = static_cast<std::size_t>(last - first);
  if (n == 0) return Tree{};
  scratch<const Key*> sorted(n);
  const Key** const items = sorted.get();
  // Each block's pointers, and whether its keys ascend, its first against
  // the last of the block before.
  const std::size_t blocks = (n + fork_grain - 1) / fork_grain;
  scratch<unsigned char> ascends(blocks);
  unsigned char* const block_ascends = ascends.get();
  auto point = [&](std::size_t b) {
    const std::size_t end = (b + 1) * fork_grain < n ? (b + 1) * fork_grain : n;
    bool ascending = true;
    for (std::size_t i = b * fork_grain; i < end; ++i) {
      items[i] = std::addressof(first[static_cast<step>(i)]);
      if (i > 0 && ascending) ascending = order::less(first[static_cast<step>(i - 1)], *items[i]);
    }
    block_ascends[b] = ascending ? 1 : 0;
  };
  for_each_index(0, blocks, point, fork_budget::for_keys(blocks));
  bool ascending = true;
  for (std::size_t b = 0; b < blocks && ascending; ++b) ascending = block_ascends[b] != 0;

  std::size_t kept = n;
  if (!ascending) {
    // As build_from: sorted stably, the first given of equivalent keys kept.
    scratch<const Key*> other(n);
    sort_forking<Compare>(items, other.get(), n, false, fork_budget::for_keys(n));
    kept = keep_first_of_equivalents_forking<Compare>(other.get(), n, items);
  }
  auto at = [items](std::size_t i) -> const Key& { return *items[i]; };
  return balanced_forking<Tree>(0, kept, at, fork_budget::for_keys(kept));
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
    return build_sorted_by<Tree>(
        std::move(first), std::move(last),
        [](const Key** items, std::size_t n) {
          // Sorted into `other`, and the first of each run packed back.
          scratch<const Key*> other(n);
          sort_forking<Compare>(items, other.get(), n, false, fork_budget::for_keys(n));
          return keep_first_of_equivalents_forking<Compare>(other.get(), n, items);
        },
        [](std::size_t n, auto& at) { return balanced_forking<Tree>(0, n, at, fork_budget::for_keys(n)); });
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
    left = balanced<Tree>(lo, l, at);
    right = ascending_forking<Tree>(lo + l + 1, m - l - 1, at, budget);
  }
  return make_node<Tree>(std::move(left), at(lo + l), std::move(right));
}

}  // namespace joinery::detail
