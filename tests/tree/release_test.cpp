// Degenerate shapes and sharing across threads: records are released, and
// every operation runs, without deepening the call stack.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::release_test {
namespace {

using int_tree = tree<int>;

int_tree left_chain(int n) {
  int_tree t;
  for (int k = 0; k < n; ++k) t = node(std::move(t), k, int_tree{});
  return t;
}

int_tree right_chain(int n) {
  int_tree t;
  for (int k = n; k > 0; --k) t = node(int_tree{}, k, std::move(t));
  return t;
}

// Each node has a leaf on its left: releasing it leaves a pending record at
// every level.
int_tree comb(int n) {
  int_tree t;
  for (int k = n; k > 0; --k) t = node(node(int_tree{}, 2 * k - 1, int_tree{}), 2 * k, std::move(t));
  return t;
}

TEST(Release, AMillionNodeChainIsReleasedIteratively) {
  int_tree t = left_chain(1'000'000);
  EXPECT_EQ(height(t), 1'000'000);
  t = int_tree{};
  int_tree u = right_chain(1'000'000);
  u = int_tree{};
  int_tree c = comb(500'000);
  EXPECT_EQ(height(c), 500'001);
}

TEST(Release, ASharedChainLivesAsLongAsAnyHandle) {
  int_tree chain = left_chain(1000);
  const int_tree keep = chain->left->left;
  chain = int_tree{};
  EXPECT_EQ(height(keep), 998);
  EXPECT_EQ(keep->key, 997);
}

TEST(DegenerateTrees, EveryOperationRunsWithoutRecursion) {
  const int n = 200'000;
  const int_tree chain = right_chain(n);
  EXPECT_TRUE(mem(n, chain));
  EXPECT_FALSE(mem(n + 1, chain));
  long long sum = fold([](int k, long long a) { return a + k; }, chain, 0LL);
  EXPECT_EQ(sum, static_cast<long long>(n) * (n + 1) / 2);
  EXPECT_EQ(elements(chain).size(), static_cast<std::size_t>(n));
  EXPECT_TRUE(same_fringe(chain, right_chain(n)));
  const auto [lo, found, hi] = split(join_avl, chain, n - 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(testing::verify(lo).size, static_cast<std::size_t>(n - 2));
  EXPECT_TRUE(mem(n, hi));
  const int_tree without = remove(n, chain);
  EXPECT_FALSE(mem(n, without));
  const auto rest = remove_max_elt(join_avl, chain);
  EXPECT_EQ(rest.max, n);
  // The second operand's shape drives union, intersection and difference.
  const int_tree small = node(int_tree{}, 3, int_tree{});
  EXPECT_EQ(elements(union_(small, chain)).size(), static_cast<std::size_t>(n));
  EXPECT_EQ(elements(inter(small, chain)), std::vector<int>{3});
  EXPECT_EQ(elements(diff(small, chain)), std::vector<int>{});
  EXPECT_TRUE(subset(small, chain));
  // A join between trees whose heights differ by a whole chain.
  const int_tree joined = join_avl(node(int_tree{}, -1, int_tree{}), 0, chain);
  EXPECT_EQ(fold([](int, long long a) { return a + 1; }, joined, 0LL), n + 2);
}

TEST(Sharing, HandlesAreCopiedAndDroppedFromManyThreads) {
  int_tree base;
  for (int k = 0; k < 2000; ++k) base = add(k, base);
  std::vector<std::thread> threads;
  for (int id = 0; id < 8; ++id) {
    threads.emplace_back([base, id] {
      int_tree mine = base;
      for (int round = 0; round < 200; ++round) {
        const int_tree copy = mine;
        mine = remove((round * 7 + id) % 2000, add(5000 + round, copy));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(testing::verify(base).size, 2000u);
}

}  // namespace
}  // namespace joinery::release_test
