// The trees that the scenarios hand to their pictures, and their checks.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "main/scenarios.hpp"
#include "shape.hpp"

namespace joinery::demo::scenarios_test {
namespace {

using testing::shape;

// Collects the pictures a scenario would write, in order.
struct recorder {
  std::vector<std::pair<std::string, int_set>> pictures;
  picture_sink sink() {
    // The returned function holds a pointer to this recorder, so the recorder must stay in place
    // and outlive every sink taken from it.
    return [this](const std::string& file, const int_set& t) { pictures.emplace_back(file, t); };
  }
};

// Both ends are included: range(93, 229) gives 229 - 93 + 1 = 137 keys. `to` must not be less than
// from - 1, or the negative count would turn into a huge size.
std::vector<int> range(int from, int to) {
  std::vector<int> keys(static_cast<std::size_t>(to - from + 1));
  std::iota(keys.begin(), keys.end(), from);
  return keys;
}

std::vector<int> test7_keys() {
  std::vector<int> keys;
  // The ten multiples of 11 from 11 to 110 are left out, which leaves 110 keys.
  for (int k = 1; k <= 120; ++k) {
    if (k % 11 != 0) keys.push_back(k);
  }
  return keys;
}

struct picture_row {
  const char* file;
  std::vector<int> keys;
  std::ptrdiff_t height;
  const char* shape;  // or, for the large trees, "root left right"
};

// Needs a tree whose two children are both non-empty, since it reads their keys unchecked.
std::string root_and_children(const int_set& t) {
  return std::to_string(t->key) + " " + std::to_string(t->left->key) + " " + std::to_string(t->right->key);
}

TEST(Scenarios, DrawTheTreesOfTheTable) {
  recorder all;
  test1(all.sink());
  test2(all.sink());
  test4(all.sink());
  test6(all.sink());
  test7(all.sink());
  // The rows follow the order of the scenario calls above, because pictures are matched by index.
  // The last two rows have the same keys but heights 7 and 8, so keys alone would not tell these
  // trees apart.
  const std::vector<picture_row> rows = {
      {"img/test1_1.svg", range(1, 3), 2, "(1 2 3)"},
      {"img/test1_2.svg", {1, 2, 3, 42, 43, 44}, 3, "((1 2 3) 42 (. 43 44))"},
      {"img/test2_union.svg", range(1, 10), 4, "(((1 2 3) 4 (5 6 7)) 8 (9 10 .))"},
      {"img/test2_inter.svg", {5, 6}, 2, "(5 6 .)"},
      {"img/test2_diff.svg", range(1, 4), 3, "(1 2 (3 4 .))"},
      {"img/partition_true.svg", {2, 4, 6, 8}, 3, "(2 4 (6 8 .))"},
      {"img/partition_false.svg", {1, 3, 5, 7}, 3, "(1 3 (5 7 .))"},
      {"img/bal_4_8.svg", range(93, 229), 8, "165 133 197"},
      {"img/test7_1.svg", test7_keys(), 7, "60 25 89"},
      {"img/test7_2.svg", test7_keys(), 8, "69 35 87"},
  };
  // Stops the test on a mismatch, so the loop cannot index past the recorded pictures.
  ASSERT_EQ(all.pictures.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [file, t] = all.pictures[i];
    const picture_row& row = rows[i];
    EXPECT_EQ(file, row.file);
    EXPECT_EQ(elements(t), row.keys) << row.file;
    EXPECT_EQ(testing::verify(t).size, row.keys.size()) << row.file;
    EXPECT_EQ(testing::verify(t).fault, "") << row.file;
    EXPECT_EQ(height(t), row.height) << row.file;
    const std::string expected = row.shape;
    // The first character selects the comparison: "(1 2 3)" is checked against the full shape,
    // "165 133 197" against the root and its two children.
    EXPECT_EQ(expected[0] == '(' ? shape(t) : root_and_children(t), expected) << row.file;
  }
}

TEST(Scenarios, Test7PartitionsIntoHalvesOfHeightSix) {
  recorder seen;
  test7(seen.sink());
  const int_set& t = seen.pictures.at(0).second;
  const auto [evens, odds] = partition([](int k) { return k % 2 == 0; }, t);
  // There are 60 even numbers up to 120, less the five multiples of 22, which leaves 55; the odd
  // side loses 11, 33, 55, 77 and 99 in the same way.
  EXPECT_EQ(elements(evens).size(), 55u);
  EXPECT_EQ(elements(odds).size(), 55u);
  EXPECT_EQ(evens->key, 70);
  EXPECT_EQ(odds->key, 69);
  EXPECT_EQ(height(evens), 6);
  EXPECT_EQ(height(odds), 6);
}

TEST(Scenarios, ChecksHoldAndTest3PrintsOneLine) {
  EXPECT_NO_THROW(test5());
  ::testing::internal::CaptureStdout();
  EXPECT_NO_THROW(test3());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "1 2 3 4 5 6 \n");
}

}  // namespace
}  // namespace joinery::demo::scenarios_test
