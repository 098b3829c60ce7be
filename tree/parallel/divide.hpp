// The recursion of union, intersection and difference (engines/divide.hpp)
// with its two halves forked, by the same rules (engines/rules.hpp):
//
//   divide(t1, t2) = the answer of leaf(t1, t2)        when it gives one
//                  = combine(divide(l1, l2), k2, found, divide(r1, r2))
//                    where t2 = (l2, k2, r2) and (l1, found, r1) = cut(t1, k2)
//
// The two halves share nothing that either changes, and each level's
// combine waits for both, so the result is the sequential one record for
// record: every join is made on the same trees, only on other workers.
// Parts too small to fork, or past the budget of levels, are divided by the
// sequential code.
#pragma once

#include <utility>

#include "../engines/divide.hpp"
#include "fork.hpp"

namespace joinery::detail {

template <class Cut, class Join, class Tree, class Rules>
[[nodiscard]] Tree divide_forking(Join& join, Tree first, const Tree& second, const Rules& rules, fork_budget budget) {
  if (!budget.forks(first.size() + second.size())) {
    return divide<Cut>(join, std::move(first), second, rules);
  }
  Tree answer;
  if (rules.leaf(first, second, answer)) return answer;
  const auto* const pivot = second.get();
  // Named, not bound by parts: clang 14 cannot capture a structured binding.
  auto cut = Cut{}(join, std::move(first), pivot->key);
  Tree lesser;
  Tree greater;
  fork([&] { lesser = divide_forking<Cut>(join, std::move(cut.left), pivot->left, rules, budget.below()); },
       [&] { greater = divide_forking<Cut>(join, std::move(cut.right), pivot->right, rules, budget.below()); });
  return rules.combine(join, std::move(lesser), pivot->key, std::move(cut.found), std::move(greater));
}

// The recursion forked from the top, with a budget for the larger input.
template <class Cut = split_cut, class Join, class Tree, class Rules>
[[nodiscard]] Tree divide_in_parallel(Join& join, const Tree& first, const Tree& second, const Rules& rules) {
  if (single_worker()) return divide<Cut>(join, first, second, rules);
  const auto larger = first.size() > second.size() ? first.size() : second.size();
  return divide_forking<Cut>(join, first, second, rules, fork_budget::for_keys(larger));
}

}  // namespace joinery::detail
