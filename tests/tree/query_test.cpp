#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <compare>
#include <forward_list>
#include <string>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::query_test {
namespace {

using testing::parse_shape;
using int_tree = tree<int>;

// In shape text a dot is an empty tree, a bare number is a leaf, and parentheses hold left
// subtree, key and right subtree. Here 4 is the root, and 6 has 5 on its left and nothing on its
// right.
const char* const t1 = "((1 2 3) 4 (5 6 .))";
const char* const t2 = "((5 6 7) 8 (9 10 .))";
const char* const p7 = "((1 2 3) 4 (5 6 7))";

TEST(IsEmptyAndMem, FollowOneSearchPath) {
  EXPECT_TRUE(is_empty(int_tree{}));
  EXPECT_FALSE(is_empty(parse_shape("1")));
  EXPECT_FALSE(mem(3, int_tree{}));
  const struct {
    const char* tree;
    int key;
    bool expected;
  } rows[] = {{t1, 5, true}, {t1, 10, false}, {t2, 8, true}, {t1, 0, false}, {t1, 1, true}, {t1, 6, true}};
  for (const auto& row : rows) EXPECT_EQ(mem(row.key, parse_shape(row.tree)), row.expected) << row.key;
}

// Every probe below, at and above each key of trees of several shapes
// (balanced, chains both ways, a zig-zag): the search runs to a leaf and
// decides at the end, so each way of leaving the path is tried.
TEST(IsEmptyAndMem, AnswerForEveryProbe) {
  const char* const shapes[] = {t1,
                                t2,
                                p7,
                                "1",
                                "(1 2 .)",
                                "(. 1 2)",
                                "(. 1 (. 2 (. 3 (. 4 .))))",
                                "((((1 2 .) 3 .) 4 .) 5 .)",
                                "(1 2 ((. 3 4) 5 .))"};
  for (const char* shape : shapes) {
    const int_tree t = parse_shape(shape);
    const std::vector<int> keys = elements(t);
    // The shapes hold keys from 1 to 10, so 0 and 12 fall outside both ends of every one.
    for (int probe = 0; probe <= 12; ++probe) {
      // The expected answer comes from a linear scan that tests equality alone, so it does not
      // depend on the search path being checked.
      const bool present = std::find(keys.begin(), keys.end(), probe) != keys.end();
      EXPECT_EQ(mem(probe, t), present) << shape << " probed with " << probe;
    }
  }
}

// Keys that the ordering holds equivalent are the same key to `mem`.
struct ignoring_case {
  std::weak_ordering operator()(const std::string& a, const std::string& b) const {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      // `tolower` is undefined for negative values other than EOF, which a plain char may hold,
      // hence the cast.
      const int x = std::tolower(static_cast<unsigned char>(a[i]));
      const int y = std::tolower(static_cast<unsigned char>(b[i]));
      if (x != y) return x <=> y;
    }
    // Reached when one string is a prefix of the other, ignoring case: "appl" against "Apple"
    // gives 4 <=> 5, less, so the two stay distinct keys.
    return a.size() <=> b.size();
  }
};

TEST(IsEmptyAndMem, FindEquivalentKeys) {
  tree<std::string, ignoring_case> t;
  for (const char* word : {"pear", "Apple", "fig", "Quince", "date"}) t = add(std::string(word), t);
  EXPECT_TRUE(mem(std::string("APPLE"), t));
  EXPECT_TRUE(mem(std::string("quince"), t));
  EXPECT_TRUE(mem(std::string("Fig"), t));
  EXPECT_FALSE(mem(std::string("figs"), t));
  EXPECT_FALSE(mem(std::string("appl"), t));
}

// A key that says whether it was given to an operation or stored in a
// tree, and an order that counts the comparisons with a stored key first.
struct tagged {
  int value;
  bool stored;
};
struct given_key_first {
  // Static, so that all comparator objects add to one count, whichever of them the tree calls.
  static inline int stored_first = 0;
  std::strong_ordering operator()(const tagged& a, const tagged& b) const {
    // Two stored keys may meet in either order, as they do while the tree is built; such pairs are
    // not counted.
    if (a.stored && !b.stored) ++stored_first;
    return a.value <=> b.value;
  }
};

// Wherever an operation compares a key it was given with a stored key, the
// given key is the first operand.
TEST(KeyOrder, TheGivenKeyIsTheFirstOperand) {
  using tagged_tree = tree<tagged, given_key_first>;
  tagged_tree t;
  for (int k : {5, 2, 8, 1, 9, 3}) t = add(tagged{k, true}, std::move(t));
  given_key_first::stored_first = 0;
  // Probes cover present keys such as 5, gaps such as 4, and both ends. The results are discarded,
  // so `t` keeps nothing but keys marked stored.
  for (int k = 0; k <= 10; ++k) {
    const tagged probe{k, false};
    (void)mem(probe, t);
    (void)add(probe, t);
    (void)remove(probe, t);
    (void)split(join_avl, t, probe);
    (void)add_gen(join_avl, probe, t);
    (void)remove_gen(join_avl, probe, t);
  }
  EXPECT_EQ(given_key_first::stored_first, 0);
}

TEST(Traversals, VisitKeysInAscendingOrder) {
  const int_tree t = parse_shape(t1);
  std::vector<int> by_iter, by_iter_;
  iter([&](int k) { by_iter.push_back(k); }, t);
  iter_([&](int k) { by_iter_.push_back(k); }, t);
  EXPECT_EQ(by_iter, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(by_iter_, by_iter);
  const auto consed = fold(
      [](int k, std::forward_list<int> list) {
        list.push_front(k);
        return list;
      },
      t, std::forward_list<int>{});
  // Key 1 is visited first and pushed first, so it ends up at the back: ascending visits leave a
  // descending list.
  EXPECT_EQ(consed, (std::forward_list<int>{6, 5, 4, 3, 2, 1}));
  int calls = 0;
  // The comma expression counts the call, then returns the accumulator; on an empty tree the
  // initial 42 must come back with no call made.
  EXPECT_EQ(fold([&](int, int a) { return ++calls, a; }, int_tree{}, 42), 42);
  EXPECT_EQ(calls, 0);
}

TEST(Traversals, AFailingActionStopsAfterTheSmallerKeys) {
  std::vector<int> seen;
  EXPECT_THROW(iter(
                   [&](int k) {
                     // Key 4 is the root of `p7`, so its left subtree has been visited by now. The
                     // throw precedes the push, so 4 itself is not recorded.
                     if (k == 4) throw Failure("stop");
                     seen.push_back(k);
                   },
                   parse_shape(p7)),
               Failure);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(Elements, ListsKeysInAscendingOrder) {
  EXPECT_TRUE(elements(int_tree{}).empty());
  int_tree t;
  for (int k : {1, 10, 9, 8, 2, 3, 4, 5, 7, 6}) t = add(k, t);
  EXPECT_EQ(elements(t), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(SameFringe, ComparesKeySequencesWhateverTheShapes) {
  const struct {
    const char* a;
    const char* b;
    bool expected;
  } rows[] = {
      {".", ".", true},
      {".", "1", false},
      {"1", ".", false},
      {"(1 2 3)", p7, false},  // a proper prefix
      {p7, "(1 2 3)", false},
      {"(1 2 3)", "(1 2 4)", false},
      {"(1 2 3)", "(. 1 (. 2 3))", true},
      {"(((1 2 3) 4 (5 6 7)) 8 (9 10 .))", "((1 2 3) 4 ((5 6 7) 8 (9 10 .)))", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(same_fringe(parse_shape(row.a), parse_shape(row.b)), row.expected) << row.a << " vs " << row.b;
  }
  const int_tree t = parse_shape(p7);
  // Splits 1 to 7 into 2, 4, 6 and 1, 3, 5, 7; their union must have the original sequence,
  // whatever shape it takes.
  const auto [evens, odds] = partition([](int k) { return k % 2 == 0; }, t);
  EXPECT_TRUE(same_fringe(t, union_(evens, odds)));
  // The operands overlap in 5 and 6, so both unions must list 1 to 10 once each, whichever operand
  // comes first.
  EXPECT_TRUE(same_fringe(union_(parse_shape(t1), parse_shape(t2)), union_(parse_shape(t2), parse_shape(t1))));
}

}  // namespace
}  // namespace joinery::query_test
