// Partition by a predicate with every step forked: the predicate asked of
// every key, the kept keys counted and packed, and the two trees built
// with the shape that the sequential partition's insertions give them.
//
// The sequential partition adds the keys of each side one by one in
// ascending order. Where the scheme says what tree that gives (scheme.hpp:
// for AVL, S(m) of the m keys), each tree here is built as that directly;
// for the other schemes each side is inserted key by key as the sequential
// partition inserts it, the two sides at once. Either way, the same records
// whatever the workers.
#pragma once

#include <cstddef>
#include <utility>

#include "../engines/build.hpp"
#include "../engines/in_order.hpp"
#include "../set.hpp"
#include "build.hpp"
#include "fork.hpp"
#include "pack.hpp"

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

  const packing sides(kept.get(), n);
  const std::size_t m = sides.kept();
  scratch<const Key*> yes(m);
  scratch<const Key*> no(n - m);
  sides.pack<const Key*>(keys.get(), yes.get(), no.get());

  std::pair<Tree, Tree> result;
  const Key* const* const yes_keys = yes.get();
  const Key* const* const no_keys = no.get();
  auto yes_at = [yes_keys](std::size_t i) -> const Key& { return *yes_keys[i]; };
  auto no_at = [no_keys](std::size_t i) -> const Key& { return *no_keys[i]; };
  if constexpr (requires { Tree::balance_type::ascending_left_size(m); }) {
    fork([&] { result.first = ascending_forking<Tree>(0, m, yes_at, fork_budget::for_keys(m)); },
         [&] { result.second = ascending_forking<Tree>(0, n - m, no_at, fork_budget::for_keys(n - m)); });
  } else {
    const auto insert = [](Tree& side, std::size_t count, auto& at) {
      for (std::size_t i = 0; i < count; ++i) side = add(at(i), std::move(side));
    };
    fork([&] { insert(result.first, m, yes_at); }, [&] { insert(result.second, n - m, no_at); });
  }
  return result;
}

}  // namespace joinery::detail
