// Building trees from keys in ascending order with the halves forked: the
// balanced build of the range constructor, its stable sort, and the shape
// that inserting keys one by one in ascending order gives (partition's).
// Each makes exactly the records of its sequential counterpart.
#pragma once

#include <oneapi/tbb/parallel_sort.h>

#include <bit>
#include <cstddef>
#include <utility>

#include "../detail/build.hpp"
#include "../node.hpp"
#include "../order.hpp"
#include "fork.hpp"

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
  return make_node<Tree>(std::move(left), at(lo + half), std::move(right));
}

// Sorts pointers to keys by their keys, stably: of equivalent keys, the one
// given first (at the lower address, in the buffer of build_sorted_by) stays
// first. The tie broken by address makes the order total, so the unstable
// parallel sort of oneTBB gives the stable result.
template <class Compare, class Key>
void sort_by_key_in_parallel(const Key** items, std::size_t n) {
  using order = detail::order<Compare>;
  oneapi::tbb::parallel_sort(items, items + n, [](const Key* a, const Key* b) {
    if (order::less(*a, *b)) return true;
    return !order::less(*b, *a) && a < b;
  });
}

// The set of the keys in [first, last), as build_from makes it.
template <class Tree, class InputIterator, class Sentinel>
[[nodiscard]] Tree build_from_in_parallel(InputIterator first, Sentinel last) {
  if (single_worker()) return build_from<Tree>(std::move(first), std::move(last));
  using Key = typename Tree::key_type;
  return build_sorted_by<Tree>(
      std::move(first), std::move(last),
      [](const Key** items, std::size_t n) {
        if (n < fork_grain) {
          sort_by_key<typename Tree::key_compare>(items, n);
        } else {
          sort_by_key_in_parallel<typename Tree::key_compare>(items, n);
        }
      },
      [](std::size_t n, auto& at) { return balanced_forking<Tree>(0, n, at, fork_budget::for_keys(n)); });
}

// Inserting m keys one by one in ascending order with the AVL join gives a
// tree that depends on m alone, S(m), of height bit_width(m): every key
// goes to the right end, so each node of the right spine has a perfect
// tree on its left and the part still being filled on its right, at least
// as high as the perfect one, and the perfect one is the largest that
// allows:
//
//   S(0) = empty,  S(2) = node(S(1), k2, empty),
//   S(m) = node(the perfect tree of L keys, k, S(m - L - 1)) otherwise,
//
// with L = 2^j - 1 the largest for which S(m - L - 1) is at least j high.
// S(2) is the one exception: its second key is joined beside a single
// record, one higher than the empty right part, which the join leaves as it
// is. This gives the left part's size.
[[nodiscard]] inline std::size_t ascending_left_size(std::size_t m) noexcept {
  if (m == 2) return 1;
  for (int j = static_cast<int>(std::bit_width(m)); j > 0; --j) {
    const std::size_t perfect = (std::size_t{1} << j) - 1;
    if (perfect <= m - 1 && static_cast<int>(std::bit_width(m - 1 - perfect)) >= j) return perfect;
  }
  return 0;
}

// S(m) of the ascending keys at(lo), ..., at(lo + m - 1). The recursion runs
// down the right spine, as long as S(m) is high.
template <class Tree, class At>
[[nodiscard]] Tree ascending_forking(std::size_t lo, std::size_t m, At& at, fork_budget budget) {
  if (m == 0) return Tree{};
  const std::size_t l = ascending_left_size(m);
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
