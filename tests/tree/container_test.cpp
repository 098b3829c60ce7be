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
#include <limits>
#include <numeric>
#include <random>
#include <ranges>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>

#include "schemes.hpp"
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

// Deeper than any balanced tree: chains of a million records made with
// `node`, leaning either way, are walked both ways, from their ends and
// from the look-ups, and an iterator deep in one is copied and moved; under
// every scheme, whether its records keep their height, which bounds an
// iterator's path before its walk, or not, when the path grows as it goes.
template <class Row>
class DegenerateChains : public ::testing::Test {};
TYPED_TEST_SUITE(DegenerateChains, testing::scheme_rows);

TYPED_TEST(DegenerateChains, AreWalkedBothWaysFromTheEndsAndTheLookUps) {
  using chain_tree = tree<int, std::compare_three_way, pooled, typename TypeParam::balance>;
  // A million for AVL, fewer for the others, which the look-ups walk alike.
  const int n = std::is_same_v<typename TypeParam::balance, avl> ? 1'000'000 : 300'000;
  struct row {
    const char* leaning;
    chain_tree chain;
  };
  row rows[] = {{"right", {}}, {"left", {}}};
  for (int k = n; k >= 1; --k) rows[0].chain = node(chain_tree{}, k, std::move(rows[0].chain));
  for (int k = 1; k <= n; ++k) rows[1].chain = node(std::move(rows[1].chain), k, chain_tree{});
  for (const row& r : rows) {
    const chain_tree& chain = r.chain;
    long long sum = 0;
    for (const int key : chain) sum += key;
    EXPECT_EQ(sum, static_cast<long long>(n) * (n + 1) / 2) << r.leaning;
    auto last = --chain.end();
    EXPECT_EQ(*last, n) << r.leaning;
    const auto copy = last;
    EXPECT_EQ(*std::prev(copy), n - 1) << r.leaning;
    long long down = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) down += *it;
    EXPECT_EQ(down, sum) << r.leaning;

    const int middle = n / 2;
    const auto found = chain.find(middle);
    ASSERT_NE(found, chain.end()) << r.leaning;
    EXPECT_EQ(std::distance(found, chain.end()), n - middle + 1) << r.leaning;
    auto back = chain.lower_bound(middle);
    EXPECT_EQ(back, found) << r.leaning;
    for (int k = middle; k > 1; --k) --back;
    EXPECT_EQ(back, chain.begin()) << r.leaning;
    auto moved = std::move(back);
    EXPECT_EQ(*++moved, 2) << r.leaning;
    moved = chain.upper_bound(n - 1);
    EXPECT_EQ(*moved, n) << r.leaning;
    EXPECT_EQ(++moved, chain.end()) << r.leaning;
    EXPECT_EQ(chain.find(n + 1), chain.end()) << r.leaning;
  }
  // An iterator that has run off a small tree's end takes the path of one
  // deep in a chain, and runs off the chain's end in turn; the chains are
  // of either kind of heap path, a large one and a small one.
  chain_tree short_chain;
  for (int k = 200; k >= 1; --k) short_chain = node(chain_tree{}, k, std::move(short_chain));
  for (const auto& [chain, last] : {std::pair<const chain_tree*, int>{&rows[0].chain, n}, {&short_chain, 200}}) {
    const chain_tree small{1, 2};
    auto off = small.begin();
    ++off;
    ++off;
    EXPECT_EQ(off, small.end());
    const auto deep = chain->find(last - 2);
    off = deep;
    for (int step = 0; step < 3; ++step) ++off;
    EXPECT_EQ(off, chain->end()) << last;
  }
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

// The look-ups over keys of every integer type, signed and unsigned, against
// std::set's: random keys and the type's extremes in the tree, and probes
// at, between and beyond them, the extremes too.
template <class Key>
class IntegerLookUps : public ::testing::Test {};
using integer_keys = ::testing::Types<signed char, unsigned char, short, unsigned short, int, unsigned, long long,
                                      unsigned long long, char>;
TYPED_TEST_SUITE(IntegerLookUps, integer_keys);

TYPED_TEST(IntegerLookUps, AgreeWithStdSet) {
  using Key = TypeParam;
  using limits = std::numeric_limits<Key>;
  std::mt19937_64 random(sizeof(Key) * 2 + std::is_signed_v<Key>);
  const auto draw = [&] { return static_cast<Key>(random()); };
  for (const std::size_t n : {0u, 1u, 2u, 7u, 100u, 3000u}) {
    std::set<Key> model;
    for (std::size_t i = 0; i < n; ++i) model.insert(draw());
    if (n >= 7) model.insert({limits::min(), limits::max()});
    const tree<Key> t(model.begin(), model.end());
    std::vector<Key> probes{limits::min(),
                            limits::max(),
                            Key{0},
                            Key{1},
                            static_cast<Key>(limits::max() - 1),
                            static_cast<Key>(limits::min() + 1)};
    // Neighbours wrap around at the extremes, as unsigned arithmetic does.
    const auto step = [](Key k, int by) {
      return static_cast<Key>(static_cast<std::make_unsigned_t<Key>>(k) + static_cast<std::make_unsigned_t<Key>>(by));
    };
    for (const Key k : model) probes.insert(probes.end(), {k, step(k, 1), step(k, -1)});
    for (int i = 0; i < 200; ++i) probes.push_back(draw());
    for (const Key k : probes) {
      const auto lower = model.lower_bound(k);
      const auto upper = model.upper_bound(k);
      const auto found = model.find(k);
      ASSERT_EQ(t.lower_bound(k) == t.end(), lower == model.end()) << +k;
      if (lower != model.end()) {
        EXPECT_EQ(*t.lower_bound(k), *lower) << +k;
      }
      ASSERT_EQ(t.upper_bound(k) == t.end(), upper == model.end()) << +k;
      if (upper != model.end()) {
        EXPECT_EQ(*t.upper_bound(k), *upper) << +k;
      }
      ASSERT_EQ(t.find(k) == t.end(), found == model.end()) << +k;
      if (found != model.end()) {
        EXPECT_EQ(*t.find(k), k) << +k;
      }
      EXPECT_EQ(t.contains(k), found != model.end()) << +k;
      EXPECT_EQ(mem(k, t), found != model.end()) << +k;
    }
  }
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
