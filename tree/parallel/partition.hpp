// Partition by a predicate with every step forked: the predicate asked of
// every key, the kept keys counted and packed, and the two trees built
// with the shape that the sequential partition's insertions give them.
//
// The sequential partition adds the keys of each side one by one in
// ascending order, so each of its trees is S(m) (build.hpp) of its m keys,
// and so is each tree here: the same records, whatever the workers.
#pragma once

#include <cstddef>
#include <utility>

#include "../detail/build.hpp"
#include "../detail/in_order.hpp"
#include "build.hpp"
#include "fork.hpp"

namespace joinery::detail {

// The keys of `t`, in ascending order, at `keys[0 .. t.size())`, and
// whether each satisfies the predicate in `kept`: one call per key, made
// wherever the walk is.
template <class Tree, class Predicate>
void ask_forking(const Tree& t, const typename Tree::key_type** keys, unsigned char* kept, Predicate& predicate,
                 fork_budget budget) {
  if (!t) return;
  if (!budget.forks(t.size())) {
    in_order<Tree> walk(t);
    for (std::size_t i = 0; const auto* key = walk.next(); ++i) {
      keys[i] = key;
      kept[i] = predicate(*key) ? 1 : 0;
    }
    return;
  }
  const std::size_t below = t->left.size();
  fork([&] { ask_forking(t->left, keys, kept, predicate, budget.below()); },
       [&] { ask_forking(t->right, keys + below + 1, kept + below + 1, predicate, budget.below()); });
  keys[below] = &t->key;
  kept[below] = predicate(t->key) ? 1 : 0;
}

template <class Tree, class Predicate>
[[nodiscard]] std::pair<Tree, Tree> partition_in_parallel(Predicate& predicate, const Tree& t) {
  using Key = typename Tree::key_type;
  const std::size_t n = t.size();
  if (n == 0) return {};
  scratch<const Key*> keys(n);
  scratch<unsigned char> kept(n);
  ask_forking(t, keys.get(), kept.get(), predicate, fork_budget::for_keys(n));

  // Packed by blocks: each block's count of kept keys gives where its keys
  // go on either side.
  const std::size_t blocks = (n + fork_grain - 1) / fork_grain;
  const auto block_end = [n](std::size_t b) { return (b + 1) * fork_grain < n ? (b + 1) * fork_grain : n; };
  scratch<std::size_t> starts(blocks + 1);
  std::size_t* const start = starts.get();
  const unsigned char* const keeps = kept.get();
  auto count = [&](std::size_t b) {
    std::size_t kept_here = 0;
    for (std::size_t i = b * fork_grain; i < block_end(b); ++i) kept_here += keeps[i];
    start[b + 1] = kept_here;
  };
  for_each_index(0, blocks, count, fork_budget::for_keys(blocks));
  start[0] = 0;
  for (std::size_t b = 0; b < blocks; ++b) start[b + 1] += start[b];
  const std::size_t m = start[blocks];
  scratch<const Key*> yes(m);
  scratch<const Key*> no(n - m);
  auto pack = [&](std::size_t b) {
    std::size_t to_yes = start[b];
    std::size_t to_no = b * fork_grain - to_yes;
    for (std::size_t i = b * fork_grain; i < block_end(b); ++i) {
      if (keeps[i] != 0) {
        yes.get()[to_yes++] = keys.get()[i];
      } else {
        no.get()[to_no++] = keys.get()[i];
      }
    }
  };
  for_each_index(0, blocks, pack, fork_budget::for_keys(blocks));

  std::pair<Tree, Tree> result;
  const Key* const* const yes_keys = yes.get();
  const Key* const* const no_keys = no.get();
  auto yes_at = [yes_keys](std::size_t i) -> const Key& { return *yes_keys[i]; };
  auto no_at = [no_keys](std::size_t i) -> const Key& { return *no_keys[i]; };
  fork([&] { result.first = ascending_forking<Tree>(0, m, yes_at, fork_budget::for_keys(m)); },
       [&] { result.second = ascending_forking<Tree>(0, n - m, no_at, fork_budget::for_keys(n - m)); });
  return result;
}

}  // namespace joinery::detail
