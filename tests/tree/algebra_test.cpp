#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::algebra_test {
namespace {

using testing::parse_shape;
using testing::shape;
using int_tree = tree<int>;

// The keys of t1 are 1 to 6 and those of t2 are 5 to 10, so they share 5 and 6. p7 is the full
// tree of 1 to 7.
const char* const t1 = "((1 2 3) 4 (5 6 .))";
const char* const t2 = "((5 6 7) 8 (9 10 .))";
const char* const p7 = "((1 2 3) 4 (5 6 7))";

// The underscore is needed because union is a C++ keyword.
enum class op { union_, inter, diff };

struct algebra_row {
  op operation;
  const char* first;
  const char* second;
  const char* expected;
};

int_tree apply(op operation, const int_tree& a, const int_tree& b) {
  switch (operation) {
    case op::union_:
      return union_(a, b);
    case op::inter:
      return inter(a, b);
    case op::diff:
      return diff(a, b);
  }
  // Every enumerator returns above, so only a value outside the enumeration would get here.
  return {};
}

class Algebra : public ::testing::TestWithParam<algebra_row> {};

TEST_P(Algebra, SplitsTheFirstTreeByTheSecond) {
  const algebra_row& row = GetParam();
  const int_tree result = apply(row.operation, parse_shape(row.first), parse_shape(row.second));
  EXPECT_EQ(shape(result), row.expected);
  EXPECT_EQ(testing::verify(result).fault, "");
}

// The rows run both ways round because the order of operands shapes the result. For t1 and t2 the
// root of the second tree ends on top: 8 one way and 4 the other. Rebalancing can move it: (1 2 3)
// with (5 6 7) starts from 6, but the left side grows to (1 2 (3 5 .)), two levels higher than the
// 7 on the right, and the rotation brings up 5.
INSTANTIATE_TEST_SUITE_P(Rows, Algebra,
                         ::testing::Values(algebra_row{op::union_, t1, t2, "(((1 2 3) 4 (5 6 7)) 8 (9 10 .))"},
                                           algebra_row{op::union_, t2, t1, "((1 2 3) 4 ((5 6 7) 8 (9 10 .)))"},
                                           algebra_row{op::inter, t1, t2, "(5 6 .)"},
                                           algebra_row{op::inter, t2, t1, "(5 6 .)"},
                                           algebra_row{op::diff, t1, t2, "(1 2 (3 4 .))"},
                                           algebra_row{op::diff, t2, t1, "(7 8 (9 10 .))"},
                                           algebra_row{op::union_, "(1 2 3)", "(5 6 7)", "((1 2 3) 5 (. 6 7))"},
                                           algebra_row{op::union_, "(5 6 7)", "(1 2 3)", "((1 2 .) 3 (5 6 7))"},
                                           algebra_row{op::union_, p7, p7, p7}, algebra_row{op::inter, p7, p7, p7},
                                           algebra_row{op::diff, p7, p7, "."}, algebra_row{op::inter, p7, ".", "."},
                                           algebra_row{op::inter, ".", p7, "."}, algebra_row{op::diff, ".", p7, "."}));

TEST(Algebra, EmptyOperandsGiveBackTheOtherTreeItself) {
  const int_tree t = parse_shape(p7);
  // The addresses must be equal: with one side empty the other tree is handed back as it is,
  // without new nodes.
  EXPECT_EQ(union_(int_tree{}, t).get(), t.get());
  EXPECT_EQ(union_(t, int_tree{}).get(), t.get());
  EXPECT_EQ(diff(t, int_tree{}).get(), t.get());
  EXPECT_NE(union_(t, t).get(), t.get());  // a new tree of the same shape
}

// by_first compares only the numbers, so {2, 'a'} and {2, 'b'} count as the same key and the
// letter tells which tree the surviving copy came from.
TEST(Algebra, AKeyInBothTreesIsTheSecondTreesCopy) {
  struct by_first {
    std::strong_ordering operator()(const std::pair<int, char>& a, const std::pair<int, char>& b) const {
      return a.first <=> b.first;
    }
  };
  using tagged = tree<std::pair<int, char>, by_first>;
  const tagged a = add(std::pair{1, 'a'}, add(std::pair{2, 'a'}, tagged{}));
  const tagged b = add(std::pair{2, 'b'}, add(std::pair{3, 'b'}, tagged{}));
  EXPECT_EQ(elements(union_(a, b)), (std::vector<std::pair<int, char>>{{1, 'a'}, {2, 'b'}, {3, 'b'}}));
  EXPECT_EQ(elements(inter(a, b)), (std::vector<std::pair<int, char>>{{2, 'b'}}));
}

// Every key of the first tree must be in the second: taking 1 to 7 from (2 9 .) leaves 9, so it is
// no subset.
TEST(Subset, TestsTheDifferenceForEmptiness) {
  const int_tree t = parse_shape(p7);
  EXPECT_TRUE(subset(int_tree{}, t));
  EXPECT_TRUE(subset(int_tree{}, int_tree{}));
  EXPECT_FALSE(subset(t, int_tree{}));
  EXPECT_TRUE(subset(t, t));
  EXPECT_TRUE(subset(parse_shape("(2 4 .)"), t));
  EXPECT_FALSE(subset(parse_shape("(2 9 .)"), t));
}

// The predicate is a plain function pointer, so a row can't hold a lambda with captures; the test
// that records calls passes its lambda directly.
struct partition_row {
  const char* tree;
  bool (*predicate)(int);
  const char* satisfying;
  const char* other;
};

class Partition : public ::testing::TestWithParam<partition_row> {};

TEST_P(Partition, InsertsEachKeyInAscendingOrder) {
  const partition_row& row = GetParam();
  const auto [yes, no] = partition(row.predicate, parse_shape(row.tree));
  EXPECT_EQ(shape(yes), row.satisfying);
  EXPECT_EQ(shape(no), row.other);
}

bool even(int k) { return k % 2 == 0; }
bool below_4(int k) { return k < 4; }
bool always(int) { return true; }

// The shapes come from inserting in ascending order and not from the input tree. The odd keys 1, 3
// and 5 make (1 3 5), and 7 then hangs on the right as (1 3 (5 7 .)). The first two rows get this
// same tree from inputs of different shape.
INSTANTIATE_TEST_SUITE_P(Rows, Partition,
                         ::testing::Values(partition_row{p7, even, "(2 4 6)", "(1 3 (5 7 .))"},
                                           partition_row{"((1 2 3) 4 (5 6 (7 8 .)))", even, "(2 4 (6 8 .))",
                                                         "(1 3 (5 7 .))"},
                                           partition_row{p7, below_4, "(1 2 3)", "(4 5 (6 7 .))"},
                                           partition_row{p7, always, p7, "."}, partition_row{".", even, ".", "."}));

TEST(Partition, CallsThePredicateOncePerKeyInOrderAndReusesNoSubtree) {
  const int_tree t = parse_shape(p7);
  std::vector<int> calls;
  const auto [yes, no] = partition(
      [&calls](int k) {
        calls.push_back(k);
        return true;
      },
      t);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  // All seven keys satisfy the predicate, so the result equals the input in content, yet neither
  // its root nor its left subtree may be the input's own node.
  EXPECT_NE(yes.get(), t.get());
  EXPECT_NE(yes->left.get(), t->left.get());
  EXPECT_FALSE(no);
}

// A join that never balances: the generic operations depend on the join
// contract alone, so they still give the right sets.
struct plain_join {
  // type_identity_t keeps the key out of type deduction, so Key is taken from the trees alone and
  // the argument only has to convert to it.
  template <class Key, class Compare>
  tree<Key, Compare> operator()(tree<Key, Compare> l, std::type_identity_t<Key> k, tree<Key, Compare> r) const {
    return node(std::move(l), std::move(k), std::move(r));
  }
};

TEST(GenericOperations, NeedOnlyTheJoinContract) {
  const plain_join join;
  int_tree a, b;
  for (int k : {5, 1, 9, 3, 7, 2, 8}) a = add_gen(join, k, a);
  for (int k : {4, 6, 8, 2, 10}) b = add_gen(join, k, b);
  // The false goes with plain_join: trees built by it need not be balanced.
  EXPECT_EQ(testing::verify(a, false).fault, "");
  EXPECT_EQ(elements(a), (std::vector<int>{1, 2, 3, 5, 7, 8, 9}));
  EXPECT_EQ(elements(union_gen(join, a, b)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The second tree holds 2, 4, 6, 8 and 10, of which only 2 and 8 are in the first.
  EXPECT_EQ(elements(inter_gen(join, a, b)), (std::vector<int>{2, 8}));
  EXPECT_EQ(elements(diff_gen(join, a, b)), (std::vector<int>{1, 3, 5, 7, 9}));
  EXPECT_EQ(elements(remove_gen(join, 5, a)), (std::vector<int>{1, 2, 3, 7, 8, 9}));
  // Shape with the plain join: each insertion's split halves hang under the new key.
  EXPECT_EQ(shape(add_gen(join, 2, add_gen(join, 3, add_gen(join, 1, int_tree{})))), "(1 2 3)");
}

TEST(GenericOperations, CallTheJoinInOrderLesserHalvesFirst) {
  std::vector<int> keys;
  // Logs the key and leaves the work to join_avl, so the list shows the order of calls while the
  // result stays a proper tree. It is captured by reference and must outlive every call.
  const auto logging = [&keys](int_tree l, int k, int_tree r) {
    keys.push_back(k);
    return join_avl(std::move(l), k, std::move(r));
  };
  const int_tree a = parse_shape("(1 3 5)");
  const int_tree b = parse_shape("(2 4 6)");
  const int_tree u = union_gen(logging, a, b);
  // Split (1 3 5) by 4 (joins 5, 3), then the lesser halves: split (1 3 .)
  // by 2 (joins 1, 3) and join around 2; then the greater halves: split 5
  // by 6 (joins 5) and join around 6; last the join around 4.
  EXPECT_EQ(keys, (std::vector<int>{5, 3, 1, 3, 2, 5, 6, 4}));
  EXPECT_EQ(elements(u), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace joinery::algebra_test
