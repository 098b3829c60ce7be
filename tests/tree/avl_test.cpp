#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::avl_test {
namespace {

using testing::parse_shape;
using testing::shape;
using int_tree = tree<int>;

// Both trees have height 4, so joining either to a single key forces a descent along the spine.
const char* const perfect_1_15 = "(((1 2 3) 4 (5 6 7)) 8 ((9 10 11) 12 (13 14 15)))";
const char* const perfect_51_65 = "(((51 52 53) 54 (55 56 57)) 58 ((59 60 61) 62 (63 64 65)))";

TEST(Node, HeightIsStoredAndNodeDoesNotBalance) {
  EXPECT_EQ(height(int_tree{}), 0);
  EXPECT_EQ(height(node(int_tree{}, 7, int_tree{})), 1);
  // The children have heights 3 and 0, a gap no AVL tree allows; node keeps it and stores 1 +
  // max(3, 0) = 4.
  const int_tree lopsided = node(parse_shape("((1 2 3) 4 (5 6 7))"), 8, int_tree{});
  EXPECT_EQ(shape(lopsided), "(((1 2 3) 4 (5 6 7)) 8 .)");
  EXPECT_EQ(height(lopsided), 4);
  EXPECT_EQ(height(lopsided->left), 3);
  EXPECT_EQ(height(lopsided->right), 0);
}

// The three texts are in the notation of parse_shape, where "." is the empty tree; height is that
// of the joined tree.
struct join_row {
  const char* left;
  int key;
  const char* right;
  const char* expected;
  std::ptrdiff_t height;
};

class JoinAvl : public ::testing::TestWithParam<join_row> {};

TEST_P(JoinAvl, BuildsTheExpectedShape) {
  const join_row& row = GetParam();
  const int_tree joined = join_avl(parse_shape(row.left), row.key, parse_shape(row.right));
  EXPECT_EQ(shape(joined), row.expected);
  EXPECT_EQ(height(joined), row.height);
  EXPECT_EQ(testing::verify(joined).fault, "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JoinAvl,
    ::testing::Values(join_row{".", 5, ".", "5", 1},                    // two empty trees
                      join_row{"(1 2 3)", 4, "5", "((1 2 3) 4 5)", 3},  // heights differ by 1: plain node
                      join_row{perfect_1_15, 50, "100",                 // descent, no rotation
                               "(((1 2 3) 4 (5 6 7)) 8 ((9 10 11) 12 ((13 14 15) 50 100)))", 5},
                      join_row{"(1 2 (3 4 5))", 10, ".", "((1 2 3) 4 (5 10 .))", 3},  // single rotation
                      join_row{"(1 2 (3 4 5))", 6, "7", "((1 2 3) 4 (5 6 7))", 3},    // double rotation
                      join_row{"(. 1 2)", 10, ".", "(1 2 10)", 2},                    // double rotation, small
                      join_row{"1", 2, "((3 4 5) 6 7)", "((1 2 3) 4 (5 6 7))", 3},    // mirror side
                      join_row{"0", 50, perfect_51_65,
                               "(((0 50 (51 52 53)) 54 (55 56 57)) 58 ((59 60 61) 62 (63 64 65)))", 5}));

TEST(JoinAvl, OneSidedJoinsAndRotationsRefuseUnsuitableTrees) {
  // Returns a marker text when nothing is thrown, so a call that wrongly succeeds shows up as a
  // readable mismatch.
  const auto message_of = [](auto&& call) -> std::string {
    try {
      (void)call();
    } catch (const Failure& failure) {
      return failure.description();
    }
    return "no failure";
  };
  const int_tree single = parse_shape("1");
  // A left rotation lifts the right child to the root, so a lone record is refused just as the
  // empty tree is.
  EXPECT_EQ(message_of([&] { return rotate_left(single); }), "Failure(\"rotate_left\")");
  EXPECT_EQ(message_of([&] { return rotate_left(int_tree{}); }), "Failure(\"rotate_left\")");
  EXPECT_EQ(message_of([&] { return rotate_right(int_tree{}); }), "Failure(\"rotate_right\")");
  EXPECT_EQ(message_of([&] { return rotate_right(single); }), "Failure(\"rotate_right\")");
  EXPECT_EQ(message_of([&] { return join_avl_right(int_tree{}, 5, single); }), "Failure(\"impossible\")");
  EXPECT_EQ(message_of([&] { return join_avl_left(single, 5, int_tree{}); }), "Failure(\"impossible\")");
}

// The AVL join written plainly: one call per level of the spine, every
// rotation made by rotate_left and rotate_right on a node built for it.
int_tree plain_join(const int_tree& l, int k, const int_tree& r) {
  // Passing this test means l has height at least 2, so l->right and l->left can be read without a
  // null check.
  if (height(l) > height(r) + 1) {
    const int_tree joined = height(l->right) <= height(r) + 1 ? node(l->right, k, r) : plain_join(l->right, k, r);
    // Here the new node leans left, so one left rotation would only move the excess. With (1 2 (3
    // 4 5)), 6 and 7, joined is ((3 4 5) 6 7) of height 3 against 1 on the left; rotating it right
    // gives (3 4 (5 6 7)), and the left rotation then gives ((1 2 3) 4 (5 6 7)).
    if (height(l->right) <= height(r) + 1 && height(joined) > height(l->left) + 1)
      return rotate_left(node(l->left, l->key, rotate_right(joined)));
    const int_tree rebuilt = node(l->left, l->key, joined);
    // With (1 2 (3 4 5)), 10 and the empty tree, the recursive call returns (3 4 (5 10 .)), height
    // 3 against 1, and one rotation gives ((1 2 3) 4 (5 10 .)).
    return height(joined) <= height(l->left) + 1 ? rebuilt : rotate_left(rebuilt);
  }
  if (height(r) > height(l) + 1) {
    const int_tree joined = height(r->left) <= height(l) + 1 ? node(l, k, r->left) : plain_join(l, k, r->left);
    if (height(r->left) <= height(l) + 1 && height(joined) > height(r->right) + 1)
      return rotate_right(node(rotate_left(joined), r->key, r->right));
    const int_tree rebuilt = node(joined, r->key, r->right);
    return height(joined) <= height(r->right) + 1 ? rebuilt : rotate_right(rebuilt);
  }
  // The heights differ by at most 1, so a plain node is already balanced.
  return node(l, k, r);
}

// Random balanced trees of every size up to 60 on each side, joined around
// a key between them: the shapes must be those of the plain join, rotation
// for rotation.
TEST(JoinAvl, MatchesThePlainJoinOnRandomTrees) {
  std::mt19937 random(7);
  // Shuffling the insertion order varies the shape while the key set stays base to base + count -
  // 1.
  const auto random_tree = [&](int count, int base) {
    std::vector<int> keys(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) keys[static_cast<std::size_t>(i)] = base + i;
    std::shuffle(keys.begin(), keys.end(), random);
    int_tree t;
    for (int key : keys) t = add(key, t);
    return t;
  };
  for (int left_size = 0; left_size <= 60; ++left_size) {
    // Every right size is tried when left_size is a multiple of 7; otherwise only 0, 13, 26, 39
    // and 52, which keeps the run short.
    for (int right_size = 0; right_size <= 60; right_size += (left_size % 7 == 0 ? 1 : 13)) {
      const int_tree l = random_tree(left_size, 0);
      const int_tree r = random_tree(right_size, 1000);
      // Left keys stay below 60 and right keys start at 1000, so 500 always lies strictly between
      // them.
      const int_tree joined = join_avl(l, 500, r);
      ASSERT_EQ(shape(joined), shape(plain_join(l, 500, r))) << shape(l) << " 500 " << shape(r);
      ASSERT_EQ(testing::verify(joined).fault, "");
    }
  }
}

TEST(Rotations, RebuildTwoRecordsAndShareTheRest) {
  const int_tree t = parse_shape("(1 2 (3 4 5))");
  const int_tree left = rotate_left(t);
  EXPECT_EQ(shape(left), "((1 2 3) 4 5)");
  // Addresses are compared because equal shapes could not tell a shared subtree from a copy.
  EXPECT_EQ(left->right.get(), t->right->right.get());
  EXPECT_EQ(left->left->left.get(), t->left.get());
  EXPECT_EQ(shape(rotate_right(left)), "(1 2 (3 4 5))");
}

TEST(Failures, DescribeThemselvesWithTheirValues) {
  EXPECT_EQ(Failure("arbre vide").description(), "Failure(\"arbre vide\")");
  EXPECT_EQ(Assert_failure("main", 79, 2).description(), "Assert_failure(\"main\", 79, 2)");
  EXPECT_EQ(Assert_failure("f", -3, 0).description(), "Assert_failure(\"f\", -3, 0)");
  EXPECT_EQ(Sys_error("img/a.svg: No such file or directory").description(),
            "Sys_error(\"img/a.svg: No such file or directory\")");
  EXPECT_STREQ(Failure("a \"b\"").what(), "Failure(\"a \"b\"\")");  // texts are not escaped
}

}  // namespace
}  // namespace joinery::avl_test
