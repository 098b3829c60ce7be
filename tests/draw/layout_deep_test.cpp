// Trees as deep as they come, and large balanced ones: the passes keep their
// stacks on the heap, so a chain of a million nodes is laid out like any tree.
#include "draw/layout.hpp"

#include <gtest/gtest.h>

#include <cstddef>

#include "layout_check.hpp"
#include "random_shapes.hpp"

#ifndef JOINERY_DEEP_NODES
#define JOINERY_DEEP_NODES 1000000
#endif

namespace joinery::drawing::layout_deep_test {
namespace {

using layout_testing::chain;
using layout_testing::is_tidy;

constexpr int deep = JOINERY_DEEP_NODES;

// Pre-order is depth order in a chain, so nodes()[d] is the node at depth d.
template <class Expected>
void expect_chain(const tree<int>& t, Expected x_at) {
  const shadow_tree<int> laid_out = lay_out(t);
  ASSERT_EQ(laid_out.size(), static_cast<std::size_t>(deep));
  for (std::size_t depth = 0; depth < laid_out.size(); ++depth) {
    const layout_node<int>& n = laid_out.nodes()[depth];
    const auto d = static_cast<std::ptrdiff_t>(depth);
    ASSERT_EQ(n.xcoord, x_at(d)) << "depth " << depth;
    ASSERT_EQ(n.ycoord, spacing * d) << "depth " << depth;
  }
  EXPECT_TRUE(is_tidy(t, laid_out));
}

TEST(deep_chains, left_chain_steps_eight_to_the_left_per_row) {
  expect_chain(chain(deep, [](int) { return true; }), [](std::ptrdiff_t d) { return -8 * d; });
}

TEST(deep_chains, right_chain_steps_eight_to_the_right_per_row) {
  expect_chain(chain(deep, [](int) { return false; }), [](std::ptrdiff_t d) { return 8 * d; });
}

TEST(deep_chains, zig_zag_alternates_between_two_columns) {
  expect_chain(chain(deep, [](int d) { return d % 2 == 0; }), [](std::ptrdiff_t d) { return d % 2 == 0 ? 0 : -8; });
}

// A right spine whose every node but the last also has a left leaf: while
// setup runs, each leaf but the last is threaded on to the next one, and
// petrify has to remove all of those threads.
TEST(deep_trees, caterpillar_keeps_every_leaf_eight_left_of_its_parent) {
  const int spine = deep / 2;
  tree<int> t = node(tree<int>{}, 2 * spine, tree<int>{});
  for (int d = spine - 1; d >= 0; --d) t = node(node(tree<int>{}, 2 * d, tree<int>{}), 2 * d + 1, std::move(t));
  shadow_tree<int> shadow = node_of_tree(t);
  extreme<int> rmost = extr<int>();
  extreme<int> lmost = extr<int>();
  setup(shadow.root(), 0, rmost, lmost);
  std::size_t threads = 0;
  for (const layout_node<int>& n : shadow.nodes()) threads += n.thread ? 1 : 0;
  EXPECT_EQ(threads, static_cast<std::size_t>(spine - 1));
  petrify(shadow.root(), 0);
  ASSERT_TRUE(is_tidy(t, shadow));
  std::ptrdiff_t d = 0;
  for (const layout_node<int>* s = shadow.root(); s != nullptr; s = s->rlink, ++d) {
    ASSERT_EQ(s->xcoord, 8 * d);
    if (s->llink != nullptr) {
      ASSERT_EQ(s->llink->xcoord, 8 * d - 8);
    }
  }
}

// A right chain and a left chain under one root lean towards each other, so
// the root's walk runs down their whole depth and only the last common row
// decides how far apart they stand: 16 per row, less one.
TEST(deep_trees, two_converging_chains_are_kept_apart_on_their_deepest_row) {
  const int half = deep / 2;
  tree<int> left;
  for (int k = half - 1; k >= 0; --k) left = node(tree<int>{}, k, std::move(left));
  tree<int> right;
  for (int k = half + 1; k <= 2 * half; ++k) right = node(std::move(right), k, tree<int>{});
  const tree<int> t = node(std::move(left), half, std::move(right));
  const shadow_tree<int> laid_out = lay_out(t);
  EXPECT_EQ(laid_out.root()->offset, 8 * static_cast<std::ptrdiff_t>(half));
  EXPECT_TRUE(is_tidy(t, laid_out));
}

tree<int> balanced(int first, int last) {
  if (first == last) return {};
  const int middle = first + (last - first) / 2;
  return node(balanced(first, middle), middle, balanced(middle + 1, last));
}

TEST(large_trees, balanced_tree_is_tidy) {
  const tree<int> t = balanced(0, deep);
  EXPECT_TRUE(is_tidy(t, lay_out(t)));
}

// In a perfect tree the bottom row is 16 apart throughout, and a node of
// height h stands 8 x 2^(h - 2) from each child.
TEST(large_trees, perfect_tree_doubles_its_offsets_per_row) {
  int count = 1;
  while (2 * count + 1 <= deep) count = 2 * count + 1;
  const tree<int> t = balanced(0, count);
  const shadow_tree<int> laid_out = lay_out(t);
  ASSERT_TRUE(is_tidy(t, laid_out));
  for (const layout_node<int>& n : laid_out.nodes()) {
    const std::ptrdiff_t h = n.info.first;
    ASSERT_EQ(n.offset, h == 1 ? 0 : std::ptrdiff_t{8} << (h - 2)) << n.info.second;
  }
}

}  // namespace
}  // namespace joinery::drawing::layout_deep_test
