// The tree as a C++ container: iteration with the standard library's
// algorithms and views, the comparators of the std convention, look-ups
// with other types than the key, construction from keys, and values. The
// model test checks the same members against std::set on
// random trees; here are the cases it would not reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstddef>
#include <functional>
#include <iterator>
#include <numeric>
#include <ranges>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <version>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::container_test {
namespace {

using testing::parse_shape;
using testing::shape;
using int_tree = tree<int>;

// The standard library's ranges and views, where it has them: libc++ 14
// has no views, and clang before 16 cannot compile libstdc++'s.
#if defined(__cpp_lib_ranges) && !(defined(__clang__) && __clang_major__ < 16 && defined(__GLIBCXX__))
#define JOINERY_TEST_VIEWS 1
#endif

// The ranges of the standard library take a tree as it is.
#if defined(__cpp_lib_ranges)
static_assert(std::ranges::bidirectional_range<int_tree>);
static_assert(std::ranges::common_range<int_tree>);
static_assert(!std::ranges::random_access_range<int_tree>);
static_assert(std::is_same_v<std::ranges::range_reference_t<int_tree>, const int&>);
static_assert(std::ranges::bidirectional_range<tree<std::string>>);
#endif
static_assert(std::bidirectional_iterator<int_tree::iterator>);
static_assert(std::bidirectional_iterator<int_tree::reverse_iterator>);
static_assert(
    std::is_same_v<std::iterator_traits<int_tree::iterator>::iterator_category, std::bidirectional_iterator_tag>);

TEST(Iteration, WorksWithAlgorithmsAndViews) {
  const int_tree t{5, 3, 8, 1, 4, 7, 9, 2, 6};
  int sum = 0;
  for (const int key : t) sum += key;
  EXPECT_EQ(sum, 45);
  // std::accumulate folds as (accumulator, key); fold(f, t, a) calls f(key, accumulator).
  EXPECT_EQ(std::accumulate(t.begin(), t.end(), 0), 45);
  EXPECT_EQ(fold([](int key, int total) { return total + key; }, t, 0), 45);
  EXPECT_EQ(*std::find(t.begin(), t.end(), 7), 7);
  EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
  EXPECT_EQ(std::distance(t.begin(), t.end()), 9);
#if defined(JOINERY_TEST_VIEWS)
  EXPECT_EQ(*std::ranges::find(t, 4), 4);
  EXPECT_TRUE(std::ranges::is_sorted(t));
  std::vector<int> taken;
  for (const int key : t | std::views::filter([](int k) { return k % 2 == 1; }) | std::views::take(3)) {
    taken.push_back(key);
  }
  EXPECT_EQ(taken, (std::vector<int>{1, 3, 5}));
  std::vector<int> backwards;
  for (const int key : t | std::views::reverse | std::views::take(2)) backwards.push_back(key);
  EXPECT_EQ(backwards, (std::vector<int>{9, 8}));
#endif

  EXPECT_EQ(*--t.end(), 9);
  EXPECT_EQ(*t.rbegin(), 9);
  EXPECT_EQ(*--t.rend(), 1);
  EXPECT_EQ(std::vector<int>(t.rbegin(), t.rend()), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(int_tree{}.begin(), int_tree{}.end());
  EXPECT_EQ(int_tree{}.rbegin(), int_tree{}.rend());
}

// A tree made with `node` whose two children are one record still has a
// walk that visits each key of its in-order sequence once.
TEST(Iteration, StepsByTheSideTakenEvenWhenBothChildrenAreOneRecord) {
  const int_tree leaf = parse_shape("1");
  const int_tree twin = node(leaf, 2, leaf);
  EXPECT_EQ(std::vector<int>(twin.begin(), twin.end()), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(std::vector<int>(twin.rbegin(), twin.rend()), (std::vector<int>{1, 2, 1}));
}

// Deeper than any balanced tree: a chain of a million records made with
// `node` is walked both ways, and an iterator deep in it is copied.
TEST(Iteration, WalksADegenerateChainBothWays) {
  constexpr int n = 1'000'000;
  int_tree chain;
  for (int k = n; k >= 1; --k) chain = node(int_tree{}, k, std::move(chain));
  long long sum = 0;
  for (const int key : chain) sum += key;
  EXPECT_EQ(sum, static_cast<long long>(n) * (n + 1) / 2);
  auto last = --chain.end();
  EXPECT_EQ(*last, n);
  const auto copy = last;
  EXPECT_EQ(*std::prev(copy), n - 1);
  long long down = 0;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) down += *it;
  EXPECT_EQ(down, sum);
}

TEST(Comparators, TheStdConventionIsAccepted) {
  const tree<int, std::greater<>> descending{3, 1, 2, 5, 4};
  EXPECT_EQ(std::vector<int>(descending.begin(), descending.end()), (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_TRUE(descending.contains(4));
  EXPECT_EQ(*descending.lower_bound(3), 3);
  EXPECT_EQ(descending.rank(2), 3u);

  const tree<int, std::less<>> ascending = add(2, add(1, tree<int, std::less<>>{}));
  EXPECT_EQ(std::vector<int>(ascending.begin(), ascending.end()), (std::vector<int>{1, 2}));

  // A strict weak ordering written as a lambda: case-insensitive words.
  const auto by_lower = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return std::tolower(x) < std::tolower(y); });
  };
  tree<std::string, decltype(by_lower)> words{"Tree", "join", "AVL", "tree"};
  EXPECT_EQ(words.size(), 3u);
  EXPECT_TRUE(words.contains("JOIN"));
  EXPECT_EQ(words.min(), "AVL");
}

// A key that orders against std::string but cannot become one: a look-up
// that compiles with it made no key of its own.
struct name_probe {
  std::string_view text;
};
// (By compare(): libc++ 14 has no <=> for strings.)
struct names_order {
  using is_transparent = void;
  std::strong_ordering operator()(std::string_view a, std::string_view b) const { return a.compare(b) <=> 0; }
  std::strong_ordering operator()(const name_probe& a, const std::string& b) const { return (*this)(a.text, b); }
  std::strong_ordering operator()(const std::string& a, const name_probe& b) const { return (*this)(a, b.text); }
};

TEST(LookUps, TakeAnyTypeTheOrderComparesWithTheKeys) {
  const tree<std::string, names_order> names{"ada", "alan", "grace", "edsger"};
  EXPECT_TRUE(names.contains(name_probe{"grace"}));
  EXPECT_FALSE(names.contains(name_probe{"barbara"}));
  EXPECT_EQ(*names.find(name_probe{"alan"}), "alan");
  EXPECT_EQ(*names.lower_bound(name_probe{"b"}), "edsger");
  EXPECT_EQ(names.rank(name_probe{"b"}), 2u);
  EXPECT_EQ(names.count_range(name_probe{"a"}, name_probe{"f"}), 3u);
  // The default order is transparent too: string keys found by views.
  const tree<std::string> plain{"x", "y"};
  EXPECT_TRUE(plain.contains(std::string_view("y")));
}

TEST(LookUps, MinMaxAndNthOfAnEmptyTreeFailClearly) {
  EXPECT_THROW((void)int_tree{}.min(), std::out_of_range);
  EXPECT_THROW((void)int_tree{}.max(), std::out_of_range);
  EXPECT_THROW((void)int_tree{}.nth(0), std::out_of_range);
  EXPECT_EQ(int_tree{}.find(3), int_tree{}.end());
  EXPECT_EQ(int_tree{}.rank(3), 0u);
  EXPECT_TRUE(int_tree{}.range(1, 5).empty());
}

// Keys in ascending order are built into the tree whose every node has half
// of its keys (rounded down) on its left.
TEST(Construction, AscendingKeysMakeABalancedTree) {
  struct row {
    std::vector<int> keys;
    const char* shape;
  };
  const row rows[] = {
      {{}, "."},
      {{1}, "1"},
      {{1, 2}, "(1 2 .)"},
      {{1, 2, 3}, "(1 2 3)"},
      {{1, 2, 3, 4}, "((1 2 .) 3 4)"},
      {{1, 2, 3, 4, 5, 6, 7}, "((1 2 3) 4 (5 6 7))"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "(((1 2 .) 3 (4 5 .)) 6 ((7 8 .) 9 10))"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(shape(int_tree(r.keys.begin(), r.keys.end())), r.shape);
  }
  // Unsorted keys, repeats included, are sorted first: the same tree.
  EXPECT_EQ(shape(int_tree{4, 2, 6, 1, 3, 5, 7, 2, 4}), "((1 2 3) 4 (5 6 7))");
  // Any input range, read once.
  std::istringstream text("3 1 2");
  const int_tree read{std::istream_iterator<int>(text), std::istream_iterator<int>()};
  EXPECT_EQ(shape(read), "(1 2 3)");
  std::vector<int> many(100'000);
  std::iota(many.rbegin(), many.rend(), 0);
  const int_tree big(many.begin(), many.end());
  EXPECT_EQ(testing::verify(big).fault, "");
  EXPECT_EQ(big.size(), many.size());
}

// Of equivalent keys, the first given is kept, whether or not the keys came
// in order.
TEST(Construction, KeepsTheFirstOfEquivalentKeys) {
  struct tagged {
    int key;
    char tag;
  };
  struct by_key {
    bool operator()(const tagged& a, const tagged& b) const { return a.key < b.key; }
  };
  const tree<tagged, by_key> unsorted{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {3, 'e'}};
  std::string tags;
  for (const tagged& t : unsorted) tags += t.tag;
  EXPECT_EQ(tags, "bae");
  const std::vector<tagged> runs{{1, 'x'}, {1, 'y'}, {2, 'z'}};
  const tree<tagged, by_key> from_runs(runs.begin(), runs.end());
  tags.clear();
  for (const tagged& t : from_runs) tags += t.tag;
  EXPECT_EQ(tags, "xz");
}

TEST(Bulk, AddManyAndRemoveManyWorkThroughTheAlgebra) {
  const int_tree t{10, 20, 30};
  const std::vector<int> more{25, 5, 20, 40};
  const int_tree added = add_many(more, t);
  EXPECT_EQ(std::vector<int>(added.begin(), added.end()), (std::vector<int>{5, 10, 20, 25, 30, 40}));
  EXPECT_EQ(testing::verify(added).fault, "");
  const int_tree removed = remove_many(std::vector<int>{30, 31, 10}, added);
  EXPECT_EQ(std::vector<int>(removed.begin(), removed.end()), (std::vector<int>{5, 20, 25, 40}));
  EXPECT_EQ(std::vector<int>(t.begin(), t.end()), (std::vector<int>{10, 20, 30}));
}

TEST(Values, CompareHashAndPrint) {
  const int_tree a{1, 2, 3, 4};
  const int_tree b = add(4, add(3, add(2, add(1, int_tree{}))));
  ASSERT_NE(shape(a), shape(b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, a);
  EXPECT_NE(a, a.erase(4));
  EXPECT_NE(a, (int_tree{1, 2, 3, 5}));
  EXPECT_LT(a.erase(4), a);
  EXPECT_LT(a, (int_tree{1, 2, 4}));
  EXPECT_GT(a, int_tree{});
  EXPECT_EQ(a <=> b, std::strong_ordering::equal);
  EXPECT_EQ(std::hash<int_tree>{}(a), std::hash<int_tree>{}(b));
  EXPECT_NE(std::hash<int_tree>{}(a), std::hash<int_tree>{}(a.erase(2)));

  std::ostringstream out;
  out << a << " " << int_tree{} << " " << tree<std::string>{"y", "x"};
  EXPECT_EQ(out.str(), "{1, 2, 3, 4} {} {x, y}");
}

TEST(Members, UpdateIntoNewTreesAndLeaveTheOldOnes) {
  const int_tree t{1, 2, 3};
  const int_tree more = t.insert(4);
  const int_tree fewer = more.erase(1);
  EXPECT_EQ(t, (int_tree{1, 2, 3}));
  EXPECT_EQ(more, (int_tree{1, 2, 3, 4}));
  EXPECT_EQ(fewer, (int_tree{2, 3, 4}));
  EXPECT_EQ(t.insert(2).get(), t.get());
  EXPECT_EQ(t.erase(9).get(), t.get());
  // Handed over, as add(k, std::move(t)) is.
  int_tree moving = t;
  moving = std::move(moving).insert(0);
  EXPECT_EQ(moving, (int_tree{0, 1, 2, 3}));
  EXPECT_EQ(t, (int_tree{1, 2, 3}));

  const auto [front, back] = more.split_at(1);
  EXPECT_EQ(front, (int_tree{1}));
  EXPECT_EQ(back, (int_tree{2, 3, 4}));
  EXPECT_EQ(more.split_at(0).second.get(), more.get());
  EXPECT_EQ(more.take(9).get(), more.get());
  EXPECT_TRUE(more.drop(4).empty());
}

}  // namespace
}  // namespace joinery::container_test
