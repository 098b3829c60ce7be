#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::split_test {
namespace {

using testing::parse_shape;
using testing::shape;
using int_tree = tree<int>;

const char* const p7 = "((1 2 3) 4 (5 6 7))";

// Passes t as an lvalue, so the old version is still held while each new one is built, and is let
// go only by the assignment.
int_tree added(const std::vector<int>& keys) {
  int_tree t;
  for (int k : keys) t = add(k, t);
  return t;
}

struct split_row {
  const char* tree;
  int key;
  const char* left;
  bool found;
  const char* right;
};

// The instantiation below names its suite Rows/Split, so the plain TEST(Split, ...) cases form a
// separate suite and don't clash with this fixture.
class Split : public ::testing::TestWithParam<split_row> {};

TEST_P(Split, CutsAlongTheSearchPath) {
  const split_row& row = GetParam();
  const auto [left, found, right] = split(join_avl, parse_shape(row.tree), row.key);
  EXPECT_EQ(shape(left), row.left);
  EXPECT_EQ(found, row.found);
  EXPECT_EQ(shape(right), row.right);
}

// Records on the search path are rejoined on the way back up. For key 5 the path is 4, 6, 5: 6
// joins the right half as "(. 6 7)", then 4 is joined to "(1 2 3)" with nothing on its right, and
// since that side is two levels taller, 4 sinks down the right spine to give "(1 2 (3 4 .))".
INSTANTIATE_TEST_SUITE_P(Rows, Split,
                         ::testing::Values(split_row{".", 3, ".", false, "."},
                                           split_row{p7, 4, "(1 2 3)", true, "(5 6 7)"},
                                           split_row{p7, 5, "(1 2 (3 4 .))", true, "(. 6 7)"},
                                           split_row{p7, 3, "(1 2 .)", true, "((. 4 5) 6 7)"},
                                           split_row{p7, 0, ".", false, p7}, split_row{p7, 8, p7, false, "."}));

TEST(Split, AtTheRootSharesItsSubtreesAndElsewhereBuildsAfresh) {
  const int_tree t = parse_shape(p7);
  const auto at_root = split(join_avl, t, 4);
  EXPECT_EQ(at_root.left.get(), t->left.get());
  EXPECT_EQ(at_root.right.get(), t->right.get());
  // Key 0 lies left of everything, so the right half has the same shape as t but is rebuilt by
  // joins at 1, 2 and 4. Only the address tells it from t.
  const auto below = split(join_avl, t, 0);
  EXPECT_NE(below.right.get(), t.get());
}

TEST(RemoveMaxElt, TakesTheGreatestKeyOut) {
  try {
    (void)remove_max_elt(join_avl, int_tree{});
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.description(), "Failure(\"arbre vide\")");
  }
  const auto single = remove_max_elt(join_avl, parse_shape("9"));
  EXPECT_EQ(shape(single.rest), ".");
  EXPECT_EQ(single.max, 9);
  const auto of_p7 = remove_max_elt(join_avl, parse_shape(p7));
  EXPECT_EQ(shape(of_p7.rest), "((1 2 3) 4 (5 6 .))");
  EXPECT_EQ(of_p7.max, 7);
}

TEST(Merge, RejoinsTheGreatestKeyOfTheLeftTree) {
  const int_tree r = parse_shape("(5 6 7)");
  EXPECT_EQ(merge(join_avl, int_tree{}, r).get(), r.get());
  EXPECT_EQ(shape(merge(join_avl, parse_shape("(1 2 3)"), r)), "((1 2 .) 3 (5 6 7))");
  const int_tree l = parse_shape("(1 2 3)");
  // Even with an empty right tree, 3 is taken out and joined back, so the shape matches but the
  // root is a new record. An empty left tree, above, returns the right one itself.
  const int_tree alone = merge(join_avl, l, int_tree{});
  EXPECT_EQ(shape(alone), "(1 2 3)");
  EXPECT_NE(alone.get(), l.get());
}

struct insertion_row {
  std::vector<int> keys;
  const char* expected;
};

class Add : public ::testing::TestWithParam<insertion_row> {};

TEST_P(Add, SplitsAndJoinsAroundTheNewKey) {
  const int_tree t = added(GetParam().keys);
  EXPECT_EQ(shape(t), GetParam().expected);
  EXPECT_EQ(testing::verify(t).fault, "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Add,
    ::testing::Values(insertion_row{{}, "."}, insertion_row{{1, 2, 3, 4, 5, 6, 7}, p7},
                      insertion_row{{7, 6, 5, 4, 3, 2, 1}, p7},
                      insertion_row{{1, 2, 3, 4, 5, 6}, "((1 2 3) 4 (5 6 .))"},
                      insertion_row{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "((1 2 3) 4 ((5 6 7) 8 (9 10 .)))"},
                      insertion_row{{3, 2, 1}, "(1 2 3)"},
                      insertion_row{{1, 10, 9, 8, 2, 3, 4, 5, 7, 6}, "((1 2 (3 4 5)) 6 ((. 7 8) 9 10))"},
                      insertion_row{{3, 2, 1, 44, 43, 42}, "((1 2 3) 42 (. 43 44))"},
                      insertion_row{{2, 2, 1, 1}, "(. 1 2)"}));

TEST(AddAndRemove, ReturnTheVeryTreeWhenNothingChanges) {
  const int_tree t = parse_shape(p7);
  EXPECT_EQ(add(3, t).get(), t.get());
  EXPECT_EQ(remove(9, t).get(), t.get());
  EXPECT_EQ(remove(1, int_tree{}).get(), nullptr);
}

// The generic forms follow their steps to the letter even when nothing
// changes: the split is made with the given join, whose calls are seen, and
// the tree given is returned itself. `add` and `remove` skip that split.
TEST(AddGenAndRemoveGen, SplitWithTheGivenJoinAndReturnTheVeryTreeWhenNothingChanges) {
  const int_tree t = parse_shape(p7);
  std::vector<int> joined;
  // Notes the key before delegating, so the list shows the order in which joins are called.
  const auto recording = [&joined](int_tree l, int k, int_tree r) {
    joined.push_back(k);
    return join_avl(std::move(l), k, std::move(r));
  };
  struct row {
    bool adding;  // add_gen, else remove_gen
    int key;
    std::vector<int> joins;  // the keys the split joins, deepest first
  };
  const row rows[] = {
      {true, 3, {2, 4}}, {true, 4, {}}, {true, 7, {6, 4}}, {false, 9, {7, 6, 4}}, {false, 0, {1, 2, 4}},
  };
  for (const row& r : rows) {
    const std::string update = std::string(r.adding ? "add_gen of " : "remove_gen of ") + std::to_string(r.key);
    joined.clear();
    const int_tree as_is = r.adding ? add_gen(recording, r.key, t) : remove_gen(recording, r.key, t);
    EXPECT_EQ(as_is.get(), t.get()) << update;
    EXPECT_EQ(joined, r.joins) << update;
    // Handed over, the tree comes back whole all the same.
    int_tree copy = t;
    joined.clear();
    const int_tree handed =
        r.adding ? add_gen(recording, r.key, std::move(copy)) : remove_gen(recording, r.key, std::move(copy));
    EXPECT_EQ(handed.get(), t.get()) << update << ", handed over";
    EXPECT_EQ(joined, r.joins) << update << ", handed over";
  }
  // A failing join fails the generic update, even with nothing to change.
  const auto failing = [](int_tree, int, int_tree) -> int_tree { throw Failure("no join"); };
  // Key 3 is present, but the split must still join at 2 on its way up, which throws. Key 4 would
  // not do here: it is the root, and its split calls no join.
  EXPECT_THROW((void)add_gen(failing, 3, t), Failure);
  EXPECT_THROW((void)remove_gen(failing, 9, t), Failure);
}

TEST(Remove, MergesTheHalvesOfTheSplit) {
  int_tree t = parse_shape(p7);
  // The steps are cumulative: each shape is what remains after all removals so far, so their order
  // matters. Removing 4 first lifts 3, the greatest key of the left half, into the root.
  const std::vector<std::pair<int, const char*>> steps = {
      {4, "((1 2 .) 3 (5 6 7))"}, {1, "(2 3 (5 6 7))"}, {7, "(2 3 (5 6 .))"}, {2, "(3 5 6)"}};
  for (const auto& [key, expected] : steps) {
    t = remove(key, t);
    EXPECT_EQ(shape(t), expected) << "after removing " << key;
  }
}

TEST(Remove, EveryKeyInAnyOrderLeavesTheEmptyTree) {
  // The first list spells out its type so that the element type can be deduced; the bare braced
  // lists then convert to it.
  for (const std::vector<int>& order :
       {std::vector<int>{1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1}, {4, 2, 6, 1, 3, 5, 7}, {3, 7, 1, 5, 2, 6, 4}}) {
    int_tree t = parse_shape(p7);
    for (int k : order) {
      t = remove(k, t);
      EXPECT_EQ(testing::verify(t).fault, "");
    }
    EXPECT_FALSE(t);
  }
}

}  // namespace
}  // namespace joinery::split_test
