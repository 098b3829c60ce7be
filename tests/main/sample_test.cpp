#include <gtest/gtest.h>

#include "main/sample.hpp"
#include "shape.hpp"

namespace joinery::demo::sample_test {
namespace {

using testing::shape;

TEST(OfList, InsertsInOrderAndIgnoresRepeats) {
  EXPECT_FALSE(of_list({}));
  EXPECT_EQ(shape(of_list({3, 1, 2, 3, 1})), shape(of_list({3, 1, 2})));
  EXPECT_EQ(shape(of_list({1, 2, 3, 4, 5, 6, 7, 8})), "((1 2 3) 4 (5 6 (7 8 .)))");
}

TEST(SampleSets, HaveTheShapesOfTheirInsertions) {
  EXPECT_EQ(shape(t1()), "((1 2 3) 4 (5 6 .))");
  EXPECT_EQ(shape(t2()), "((5 6 7) 8 (9 10 .))");
  EXPECT_EQ(height(t1()), 3);
}

TEST(TreeOfHeight, InsertsConsecutiveKeysUntilTheHeightIsReached) {
  const struct {
    std::ptrdiff_t height;
    int start;
    bool ascending;
    std::vector<int> keys;
    int root;
  } rows[] = {
      {0, 5, true, {}, 0},
      {1, 5, true, {5}, 5},
      {3, 10, true, {10, 11, 12, 13}, 11},
      {4, 100, false, {93, 94, 95, 96, 97, 98, 99, 100}, 97},
  };
  for (const auto& row : rows) {
    const int_set t = tree_of_height(row.height, row.start, row.ascending);
    EXPECT_EQ(height(t), row.height);
    EXPECT_EQ(elements(t), row.keys);
    // An empty tree has no key to read, so the root of 0 in the first row is not used.
    if (t) {
      EXPECT_EQ(t->key, row.root);
    }
  }
  // A tree of height 7 holds at most 127 keys, so height 8 needs the 128th: 102 + 127 = 229. The
  // root is the 64th key, 102 + 63 = 165.
  const int_set tall = tree_of_height(8, 102, true);
  EXPECT_EQ(elements(tall).size(), 128u);
  EXPECT_EQ(elements(tall).back(), 229);
  EXPECT_EQ(tall->key, 165);
  EXPECT_THROW((void)tree_of_height(-1, 0, true), std::invalid_argument);
}

}  // namespace
}  // namespace joinery::demo::sample_test
