// What every balancing scheme must do beyond the model tests, one row per
// scheme (schemes.hpp): its join, given trees of every pair of small sizes
// and of very different sizes, keeps its invariant; a chain made with
// `node`, deeper than any balanced tree, is accepted by every operation;
// its trees stay within its height bound; and what one scheme promises of
// its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "schemes.hpp"
#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::scheme_test {
namespace {

using testing::scheme_set;
using testing::verify_scheme;

template <class Row>
class Schemes : public ::testing::Test {};
TYPED_TEST_SUITE(Schemes, testing::scheme_rows);

// The sets of the keys first, first + 2, ..., first + 2(n - 1) made in the
// ways that give different shapes: inserted at random, ascending,
// descending, built from the range, and left by the removal of keys
// inserted between them.
template <class Set>
std::vector<Set> made_every_way(int first, int n, std::mt19937& random) {
  std::vector<int> keys;
  for (int i = 0; i < n; ++i) keys.push_back(first + 2 * i);
  std::vector<int> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  std::vector<Set> made(5);
  for (int k : shuffled) made[0] = add(k, std::move(made[0]));
  for (int k : keys) made[1] = add(k, std::move(made[1]));
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) made[2] = add(*k, std::move(made[2]));
  made[3] = Set(keys.begin(), keys.end());
  for (int k : shuffled) made[4] = add(k + 1, add(k, std::move(made[4])));
  for (int k : shuffled) made[4] = remove(k + 1, std::move(made[4]));
  return made;
}

// The sets of n keys below 1000000, and of n keys above it.
template <class Set>
std::vector<Set> below(int n, std::mt19937& random) {
  return made_every_way<Set>(1000000 - 2 * n - 10, n, random);
}
template <class Set>
std::vector<Set> above(int n, std::mt19937& random) {
  return made_every_way<Set>(1000001, n, random);
}

// Joins `left` (keys below 1000000) and `right` (keys above) around
// 1000000 with the scheme's join and checks the result.
template <class Row, class Set>
void expect_joined(const Set& left, const Set& right) {
  const Set joined = joinery::detail::join_of<Set>(left, 1000000, right);
  const testing::verdict v = verify_scheme<Row>(joined);
  ASSERT_EQ(v.fault, "") << left.size() << " keys joined with " << right.size();
  ASSERT_EQ(v.size, left.size() + 1 + right.size());
  ASSERT_TRUE(joined.contains(1000000));
}

TYPED_TEST(Schemes, JoinsOfEveryPairOfSmallSizesKeepTheInvariant) {
  using Set = scheme_set<TypeParam>;
  std::mt19937 random(1);
  for (int nl = 0; nl <= 20; ++nl) {
    for (int nr = 0; nr <= 20; ++nr) {
      const auto lefts = below<Set>(nl, random);
      const auto rights = above<Set>(nr, random);
      for (const Set& left : lefts) {
        for (const Set& right : rights) expect_joined<TypeParam>(left, right);
      }
    }
  }
}

TYPED_TEST(Schemes, JoinsOfVeryDifferentSizesKeepTheInvariant) {
  using Set = scheme_set<TypeParam>;
  std::mt19937 random(2);
  for (const int large : {300, 5000}) {
    for (const int small : {0, 1, 2, 3, 7, 40}) {
      for (const Set& big : below<Set>(large, random)) {
        for (const Set& little : above<Set>(small, random)) expect_joined<TypeParam>(big, little);
      }
      for (const Set& little : below<Set>(small, random)) {
        for (const Set& big : above<Set>(large, random)) expect_joined<TypeParam>(little, big);
      }
    }
  }
}

// Deeper than any balanced tree: a chain made with `node`, which every
// operation accepts without growing the call stack, its results holding
// the right keys.
TYPED_TEST(Schemes, EveryOperationAcceptsAChainMadeWithNode) {
  using Set = scheme_set<TypeParam>;
  constexpr int n = 100000;
  Set chain;
  for (int k = n; k >= 1; --k) chain = node(Set{}, 2 * k, std::move(chain));
  const Set few{1, 3, 4000, 2 * n + 1};
  EXPECT_EQ(add(5, chain).size(), n + 1u);
  EXPECT_EQ(remove(2 * n, chain).size(), n - 1u);
  EXPECT_EQ(union_(chain, few).size(), n + 3u);
  EXPECT_EQ(union_(few, chain).size(), n + 3u);
  EXPECT_EQ(inter(chain, few).size(), 1u);
  EXPECT_EQ(diff(chain, few).size(), n - 1u);
  const auto [low, found, high] = split(joinery::detail::join_of<Set>, chain, n);
  EXPECT_TRUE(found);
  EXPECT_EQ(low.size() + high.size(), n - 1u);
  EXPECT_EQ(measured_height(chain), n);
  long sum = 0;
  for (int k : chain) sum += k;
  EXPECT_EQ(sum, static_cast<long>(n) * (n + 1));
}

// The heights that each scheme promises for n keys, here for every set that
// inserting 4096 keys in ascending or in random order passes through.
double height_bound(const testing::avl_row&, double n) { return 1.4405 * std::log2(n + 2) - 0.3277; }
double height_bound(const testing::weight_balanced_row&, double n) { return std::log(n + 1) / std::log(1 / 0.71) + 1; }
double height_bound(const testing::red_black_row&, double n) { return 2 * std::log2(n + 1); }
// A treap's height is random; its priorities are fixed by its keys, so the
// bound is a generous one for these keys, 3 log2(n + 1) + 4.
double height_bound(const testing::treap_row&, double n) { return 3 * std::log2(n + 1) + 4; }

TYPED_TEST(Schemes, HeightsStayWithinTheSchemesBound) {
  using Set = scheme_set<TypeParam>;
  std::vector<int> keys(4096);
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int>(i);
  std::vector<int> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  for (const auto* order : {&keys, &shuffled}) {
    Set t;
    for (int k : *order) {
      t = add(k, std::move(t));
      ASSERT_LE(static_cast<double>(measured_height(t)), height_bound(TypeParam{}, static_cast<double>(t.size())))
          << t.size() << " keys";
    }
  }
}

// AVL records keep their height, which the count agrees with.
TEST(Schemes, AnAvlTreesStoredHeightIsItsMeasuredOne) {
  tree<int> t;
  for (int k = 0; k < 1000; ++k) {
    t = add((k * 7919) % 1000, std::move(t));
    ASSERT_EQ(height(t), measured_height(t));
  }
}

// A treap's shape depends on its keys alone: the same keys, made by any
// operations in any order, give the same tree.
TEST(Schemes, ATreapsShapeDependsOnlyOnItsKeys) {
  using Set = scheme_set<testing::treap_row>;
  std::vector<int> keys(500);
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int>(3 * i);
  std::vector<int> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(4));
  Set inserted;
  for (int k : shuffled) inserted = add(k, std::move(inserted));
  const Set built(keys.begin(), keys.end());
  const Set evens(keys.begin(), keys.begin() + 250);
  const Set odds(keys.begin() + 250, keys.end());
  Set extra = built;
  for (int k = 1; k < 1500; k += 3) extra = add(k, std::move(extra));
  Set removed = extra;
  for (int k = 1; k < 1500; k += 3) removed = remove(k, std::move(removed));
  const std::string expected = testing::shape(inserted);
  EXPECT_EQ(testing::shape(built), expected);
  EXPECT_EQ(testing::shape(union_(evens, odds)), expected);
  EXPECT_EQ(testing::shape(union_(odds, evens)), expected);
  EXPECT_EQ(testing::shape(diff(extra, Set(shuffled.begin(), shuffled.end()))), testing::shape(diff(extra, built)));
  EXPECT_EQ(testing::shape(removed), expected);
}

// The string of a tree of words in the (L k R) notation.
template <class Tree>
std::string words(const Tree& t) {
  if (!t) return ".";
  if (!t->left && !t->right) return t->key;
  return "(" + words(t->left) + " " + t->key + " " + words(t->right) + ")";
}

// A treap's priorities are mixed from a hash of its keys that is the same
// wherever it runs, so these shapes are those of every standard library and
// of a 32-bit size_t (the playground's WebAssembly engine) alike.
TEST(Schemes, ATreapsShapeIsTheSameOnEveryPlatform) {
  tree<std::int64_t, std::compare_three_way, pooled, treap> wide;
  for (const std::int64_t k : {5, -3, 8, 1, 4, 7, 2, 6, -40}) wide = add(k, wide);
  wide = add(std::int64_t{9'000'000'000}, wide);
  EXPECT_EQ(testing::shape(wide), "(((. -40 -3) 1 .) 2 (((. 4 5) 6 7) 8 9000000000))");
  tree<int, std::compare_three_way, pooled, treap> narrow;
  for (const int k : {5, -3, 8, 1, 4, 7, 2, 6, -40}) narrow = add(k, narrow);
  EXPECT_EQ(testing::shape(narrow), "(((. -40 -3) 1 .) 2 (((. 4 5) 6 7) 8 .))");
  tree<std::string, std::compare_three_way, pooled, treap> fruit;
  for (const char* k : {"pear", "fig", "apple", "kiwi", "plum", "date", "lime"}) fruit = add(std::string(k), fruit);
  EXPECT_EQ(words(fruit), "((. apple (date fig (. kiwi (. lime pear)))) plum .)");
}

}  // namespace
}  // namespace joinery::scheme_test
