// Random trees of the shapes that try a tidy drawing hardest, built with
// `node` exactly as they are to be drawn: one-sided chains, zig-zags and
// chains that turn at random, combs, AVL trees, trees that lean to one side
// for long runs, and a single node. Keys are distinct.
#pragma once

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "tree/tree.hpp"

namespace joinery::drawing::layout_testing {

enum class shape_kind { single, left_chain, right_chain, zig_zag, winding_chain, left_comb, right_comb, avl, leaning };

inline constexpr shape_kind every_shape_kind[] = {
    shape_kind::single,     shape_kind::left_chain,    shape_kind::right_chain,
    shape_kind::zig_zag,    shape_kind::winding_chain, shape_kind::left_comb,
    shape_kind::right_comb, shape_kind::avl,           shape_kind::leaning};

// In the order of the kinds.
inline const char* name_of(shape_kind kind) {
  static constexpr const char* names[] = {"single node", "left chain", "right chain", "zig-zag",     "winding chain",
                                          "left comb",   "right comb", "AVL tree",    "leaning tree"};
  return names[static_cast<std::size_t>(kind)];
}

// A chain of `count` nodes, each key its depth; the node at depth d has its
// child on the left when `left_at(d)` holds.
template <class LeftAt>
tree<int> chain(int count, LeftAt left_at) {
  tree<int> t;
  for (int depth = count - 1; depth >= 0; --depth) {
    t = left_at(depth) ? node(std::move(t), depth, tree<int>{}) : node(tree<int>{}, depth, std::move(t));
  }
  return t;
}

// A spine of `teeth` nodes going down to one side, each with a leaf on the
// other side, and a leaf at the end of the spine.
inline tree<int> comb(int teeth, bool spine_to_the_right) {
  tree<int> t = node(tree<int>{}, 2 * teeth, tree<int>{});
  for (int i = teeth - 1; i >= 0; --i) {
    const tree<int> tooth = node(tree<int>{}, 2 * i + (spine_to_the_right ? 0 : 1), tree<int>{});
    const int key = 2 * i + (spine_to_the_right ? 1 : 0);
    t = spine_to_the_right ? node(tooth, key, std::move(t)) : node(std::move(t), key, tooth);
  }
  return t;
}

// Over the keys [first, last): the root drawn uniformly, or, with
// probability `lean`, at either end of the range, which gives long
// one-sided runs. Recursive: meant for trees of a few hundred nodes.
inline tree<int> leaning_tree(std::mt19937& random, int first, int last, double lean) {
  if (first == last) return {};
  int root = std::uniform_int_distribution<int>(first, last - 1)(random);
  if (std::bernoulli_distribution(lean)(random)) root = std::bernoulli_distribution(0.5)(random) ? first : last - 1;
  tree<int> left = leaning_tree(random, first, root, lean);
  return node(std::move(left), root, leaning_tree(random, root + 1, last, lean));
}

// A tree of the given kind with about `size` nodes (at least one).
inline tree<int> random_shape(std::mt19937& random, shape_kind kind, int size) {
  const int n = size < 1 ? 1 : size;
  switch (kind) {
    case shape_kind::single:
      return node(tree<int>{}, 0, tree<int>{});
    case shape_kind::left_chain:
      return chain(n, [](int) { return true; });
    case shape_kind::right_chain:
      return chain(n, [](int) { return false; });
    case shape_kind::zig_zag:
      return chain(n, [](int depth) { return depth % 2 == 0; });
    case shape_kind::winding_chain: {
      std::vector<bool> left(static_cast<std::size_t>(n));
      for (std::size_t i = 0; i < left.size(); ++i) left[i] = std::bernoulli_distribution(0.5)(random);
      return chain(n, [&left](int depth) { return left[static_cast<std::size_t>(depth)]; });
    }
    case shape_kind::left_comb:
      return comb(n / 2, false);
    case shape_kind::right_comb:
      return comb(n / 2, true);
    case shape_kind::avl: {
      tree<int> t;
      std::uniform_int_distribution<int> key(0, 4 * n);
      for (int i = 0; i < n; ++i) t = add(key(random), t);
      return t;
    }
    case shape_kind::leaning:
      return leaning_tree(random, 0, n, std::uniform_real_distribution<double>(0.0, 0.9)(random));
  }
  return {};
}

}  // namespace joinery::drawing::layout_testing
