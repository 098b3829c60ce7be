// Augmented sets under random set operations, beside the plain sets of the
// same scheme made by the same operations (the same shapes and scheme data
// record for record, every augmented value recomputed from its subtree);
// the queries on a few fixed trees, with the results written out; trees
// made with `node` out of balance, a million deep; augmented values that
// are themselves sets, and values that count themselves, each destroyed
// with its record; and bounds given as probes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "augmented.hpp"
#include "schemes.hpp"
#include "shape.hpp"
#include "tree/augmented_map.hpp"
#include "tree/tree.hpp"

namespace joinery::augmented_test {
namespace {

using testing::trace;
using testing::traced;

// ------------------------------------------------------------ random set operations

template <class Row>
class AugmentedSetTest : public ::testing::Test {};
TYPED_TEST_SUITE(AugmentedSetTest, testing::scheme_rows);

// Each step makes one new version from random live ones by a set
// operation, on the augmented set and on the plain one alike.
TYPED_TEST(AugmentedSetTest, EveryOperationKeepsTheValuesAndTheShapes) {
  using Row = TypeParam;
  using aug = augmented_set<int, traced, std::compare_three_way, pooled, typename Row::balance>;
  using plain = testing::scheme_set<Row>;
  struct version {
    aug a;
    plain p;
    std::set<int> keys;
  };
  std::mt19937 random(7);
  const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto check = [](const version& v) {
    const testing::verdict verdict = testing::verify_scheme<Row>(v.a);
    ASSERT_EQ(verdict.fault, "");
    ASSERT_EQ(verdict.size, v.keys.size());
    ASSERT_EQ(testing::verify_augmented(v.a), "");
    ASSERT_EQ(testing::same_records<Row>(v.a, v.p), "");
    ASSERT_EQ(std::vector<int>(v.a.begin(), v.a.end()), std::vector<int>(v.keys.begin(), v.keys.end()));
  };
  std::vector<version> versions(4);
  for (int step = 0; step < 1500 && !::testing::Test::HasFailure(); ++step) {
    const version& x = versions[static_cast<std::size_t>(uniform(0, 3))];
    const version& y = versions[static_cast<std::size_t>(uniform(0, 3))];
    const int k = uniform(-150, 150);
    version v;
    switch (uniform(0, 9)) {
      case 0:
      case 1:
        v = {add(k, x.a), add(k, x.p), x.keys};
        v.keys.insert(k);
        break;
      case 2:
        v = {remove(k, x.a), remove(k, x.p), x.keys};
        v.keys.erase(k);
        break;
      case 3: {
        // Each half of a split by key, and the two joined again around it.
        const auto [left, found, right] = split(detail::join_of<aug>, x.a, k);
        const auto [plain_left, plain_found, plain_right] = split(detail::join_of<plain>, x.p, k);
        EXPECT_EQ(found, x.keys.count(k) != 0);
        check({left, plain_left, std::set<int>(x.keys.begin(), x.keys.lower_bound(k))});
        check({right, plain_right, std::set<int>(x.keys.upper_bound(k), x.keys.end())});
        v = {detail::join_of<aug>(left, k, right), detail::join_of<plain>(plain_left, k, plain_right), x.keys};
        v.keys.insert(k);
        break;
      }
      case 4: {
        const auto odd = [](int key) { return key % 2 != 0; };
        const auto [yes, no] = partition(odd, x.a);
        const auto [plain_yes, plain_no] = partition(odd, x.p);
        std::set<int> others;
        v.keys.clear();
        for (const int key : x.keys) (odd(key) ? v.keys : others).insert(key);
        check({no, plain_no, others});
        v.a = yes;
        v.p = plain_yes;
        break;
      }
      case 5:
        v = {union_(x.a, y.a), union_(x.p, y.p), x.keys};
        v.keys.insert(y.keys.begin(), y.keys.end());
        break;
      case 6:
        v = {inter(x.a, y.a), inter(x.p, y.p), {}};
        for (const int key : x.keys) {
          if (y.keys.count(key) != 0) v.keys.insert(key);
        }
        break;
      case 7:
        v = {diff(x.a, y.a), diff(x.p, y.p), x.keys};
        for (const int key : y.keys) v.keys.erase(key);
        break;
      case 8: {
        std::vector<int> keys(static_cast<std::size_t>(uniform(0, 40)));
        for (int& key : keys) key = uniform(-150, 150);
        if (uniform(0, 1) == 0) {
          v = {add_many(keys, x.a), add_many(keys, x.p), x.keys};
          v.keys.insert(keys.begin(), keys.end());
        } else {
          v = {remove_many(keys, x.a), remove_many(keys, x.p), x.keys};
          for (const int key : keys) v.keys.erase(key);
        }
        break;
      }
      default: {
        std::vector<int> keys(static_cast<std::size_t>(uniform(0, 100)));
        for (int& key : keys) key = uniform(-150, 150);
        v = {aug(keys.begin(), keys.end()), plain(keys.begin(), keys.end()), {keys.begin(), keys.end()}};
        break;
      }
    }
    check(v);
    const auto& keys = v.keys;
    const int lo = uniform(-160, 160);
    const int hi = lo + uniform(-5, 100);
    const auto from = keys.lower_bound(lo);
    EXPECT_EQ(augmented_range(v.a, lo, hi), testing::combine_all<traced>(from, hi > lo ? keys.lower_bound(hi) : from));
    EXPECT_EQ(augmented_below(v.a, hi), testing::combine_all<traced>(keys.begin(), keys.lower_bound(hi)));
    EXPECT_EQ(augmented_above(v.a, lo), testing::combine_all<traced>(keys.upper_bound(lo), keys.end()));
    versions[static_cast<std::size_t>(uniform(0, 3))] = std::move(v);
  }
  for (const version& v : versions) check(v);
}

// ------------------------------------------------------------ fixed trees

// Sums of keys, maxima of keys: the queries on the keys 1 to 10.
struct key_sum {
  using value_type = long;
  static long of(int key) { return key; }
  static long combine(long a, long b) { return a + b; }
  static long identity() { return 0; }
};

using sums = augmented_set<int, key_sum>;

TEST(AugmentedQueries, RangesOfTheKeysOneToTen) {
  const sums s{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct row {
    int lo, hi;
    long range, below_hi, above_lo;
  };
  for (const row r : {row{1, 11, 55, 55, 54}, row{3, 5, 7, 10, 49}, row{5, 5, 0, 10, 40}, row{7, 3, 0, 3, 27},
                      row{0, 1, 0, 0, 55}, row{10, 20, 10, 55, 0}, row{-5, 0, 0, 0, 55}, row{4, 8, 22, 28, 45}}) {
    SCOPED_TRACE(std::to_string(r.lo) + " " + std::to_string(r.hi));
    EXPECT_EQ(augmented_range(s, r.lo, r.hi), r.range);
    EXPECT_EQ(augmented_below(s, r.hi), r.below_hi);
    EXPECT_EQ(augmented_above(s, r.lo), r.above_lo);
  }
  EXPECT_EQ(augmented_value(s), 55);
  EXPECT_EQ(augmented_value(sums{}), 0);
  EXPECT_EQ(augmented_range(sums{}, 0, 10), 0);
}

TEST(AugmentedQueries, FirstWhereTheRunningSumReaches) {
  const sums s{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Running sums 1 3 6 10 15 21 28 36 45 55.
  for (const auto& [bound, key] : {std::pair{0L, 1}, {1L, 1}, {2L, 2}, {10L, 4}, {11L, 5}, {45L, 9}, {55L, 10}}) {
    const auto at = first_where([bound = bound](long total) { return total >= bound; }, s);
    ASSERT_NE(at, s.end());
    EXPECT_EQ(*at, key) << bound;
  }
  EXPECT_EQ(first_where([](long total) { return total >= 56; }, s), s.end());
  EXPECT_EQ(first_where([](long) { return true; }, sums{}), sums{}.end());
  // The iterator walks on from where it stands.
  auto at = first_where([](long total) { return total > 20; }, s);
  EXPECT_EQ(*at, 6);
  EXPECT_EQ(*++at, 7);
  EXPECT_EQ(*--(--at), 5);
}

struct key_max {
  using value_type = int;
  static int of(int key) { return key; }
  static int combine(int a, int b) { return a > b ? a : b; }
  static int identity() { return INT32_MIN; }
};

TEST(AugmentedQueries, FilterPassesOverWhatItRejectsAndSharesWhatItKeeps) {
  using maxima = augmented_set<int, key_max>;
  const maxima s{1, 2, 3, 4, 5, 6, 7};
  ASSERT_EQ(testing::shape(s), "((1 2 3) 4 (5 6 7))");
  // Keys above 4: the left subtree, whose maximum is 3, is never entered.
  int calls = 0;
  const maxima above = augmented_filter(
      [&calls](int m) {
        ++calls;
        return m > 4;
      },
      s);
  EXPECT_EQ(testing::shape(above), "(5 6 7)");
  EXPECT_EQ(above.get(), s->right.get());  // kept whole, so shared
  // The root's subtree, the left one (rejected), the right one's three
  // subtrees, and the keys 5, 7, 6 and 4.
  EXPECT_EQ(calls, 9);
  EXPECT_EQ(augmented_filter([](int m) { return m > 0; }, s).get(), s.get());
  EXPECT_TRUE(augmented_filter([](int m) { return m > 7; }, s).empty());
}

// ------------------------------------------------------------ out of balance

TEST(AugmentedQueries, AChainAMillionDeepIsQueriedFilteredAndReleased) {
  sums chain;
  constexpr int n = 1000000;
  for (int k = n; k >= 1; --k) chain = node(sums{}, k, std::move(chain));
  EXPECT_EQ(augmented_value(chain), 500000500000L);
  EXPECT_EQ(augmented_range(chain, 999990, 1000001), 10999945L);
  EXPECT_EQ(augmented_below(chain, 4), 6);
  const auto at = first_where([](long total) { return total >= 500000500000L; }, chain);
  ASSERT_NE(at, chain.end());
  EXPECT_EQ(*at, n);
  // Its iterators' paths, as long as the chain, walked down and back.
  std::int64_t walked = 0;
  for (const int key : chain) walked += key;
  EXPECT_EQ(walked, 500000500000L);
  auto back = at;
  for (int k = n; k > 1; --k) --back;
  EXPECT_EQ(back, chain.begin());
  std::int64_t whole = 0;
  visit_range(
      chain, 2, n, [&](long sum) { whole += sum; }, [&](int key) { whole += key; });
  EXPECT_EQ(whole, 500000500000L - 1 - n);
  using maxima = augmented_set<int, key_max>;
  maxima tall;
  for (int k = n; k >= 1; --k) tall = node(maxima{}, k, std::move(tall));
  EXPECT_EQ(augmented_filter([](int m) { return m > 0; }, tall).get(), tall.get());
  EXPECT_EQ(augmented_filter([](int m) { return m > n - 3; }, tall).size(), 3u);
}

// ------------------------------------------------------------ values that are containers

// The augmented value of a map from keys to values is the set of the
// values, united: combine is a set union, and every record holds a set.
struct value_set {
  using value_type = set<int>;
  static set<int> of(int, int value) { return set<int>{value}; }
  static set<int> combine(const set<int>& a, const set<int>& b) { return union_(a, b); }
  static set<int> identity() { return {}; }
};

TEST(AugmentedValues, SetsOfValuesAreKeptAndReleased) {
  using distinct = augmented_map<int, int, value_set>;
  std::mt19937 random(11);
  distinct m;
  std::map<int, int> model;
  std::vector<distinct> kept;
  for (int step = 0; step < 3000; ++step) {
    const int k = static_cast<int>(random() % 500);
    const int v = static_cast<int>(random() % 60);
    if (random() % 3 == 0) {
      m = m.erase(k);
      model.erase(k);
    } else {
      m = std::move(m).insert_or_assign(k, v);
      model[k] = v;
    }
    if (step % 500 == 0) kept.push_back(m);
  }
  ASSERT_EQ(testing::verify_augmented(m.entries()), "");
  std::set<int> in_range;
  for (auto it = model.lower_bound(100); it != model.end() && it->first < 300; ++it) in_range.insert(it->second);
  const set<int> got = augmented_range(m, 100, 300);
  EXPECT_EQ(std::vector<int>(got.begin(), got.end()), std::vector<int>(in_range.begin(), in_range.end()));
  for (const distinct& old : kept) EXPECT_EQ(testing::verify_augmented(old.entries()), "");
}

// A value that counts its instances alive, and copies without throwing,
// as a handle does: where an update hands over a tree, it builds each
// record it makes in the storage of one it took apart, and the old
// record's value must be destroyed there as its key is.
struct counted {
  static inline long alive = 0;
  std::int64_t sum = 0;

  counted() noexcept { ++alive; }
  explicit counted(std::int64_t s) noexcept : sum(s) { ++alive; }
  counted(const counted& other) noexcept : sum(other.sum) { ++alive; }
  counted& operator=(const counted&) noexcept = default;
  ~counted() { --alive; }
  friend bool operator==(const counted& a, const counted& b) noexcept { return a.sum == b.sum; }
};
struct counted_sum {
  using value_type = counted;
  static counted of(int, int value) { return counted(value); }
  static counted of(int key) { return counted(key); }
  static counted combine(const counted& a, const counted& b) { return counted(a.sum + b.sum); }
  static counted identity() { return counted(); }
};

template <class Row>
class AugmentedValuesOf : public ::testing::Test {};
TYPED_TEST_SUITE(AugmentedValuesOf, testing::scheme_rows);

TYPED_TEST(AugmentedValuesOf, EveryValueMadeIsDestroyed) {
  using counted_map = augmented_map<int, int, counted_sum, std::compare_three_way, pooled, typename TypeParam::balance>;
  using counted_set = augmented_set<int, counted_sum, std::compare_three_way, pooled, typename TypeParam::balance>;
  const long before = counted::alive;
  {
    std::mt19937 random(5);
    counted_map m;
    counted_set s;
    std::map<int, int> model;
    std::vector<counted_map> kept;
    for (int step = 0; step < 2000; ++step) {
      const int k = static_cast<int>(random() % 300);
      const int v = static_cast<int>(random() % 100);
      switch (random() % 4) {
        case 0:
          m = std::move(m).erase(k);
          s = remove(k, std::move(s));
          model.erase(k);
          break;
        case 1: {
          typename counted_map::transient t(std::move(m));
          (void)t.insert_or_assign(k, v);
          (void)t.erase(k + 1);
          m = std::move(t).persistent();
          model[k] = v;
          model.erase(k + 1);
          break;
        }
        default:
          m = std::move(m).insert_or_assign(k, v);
          s = add(k, std::move(s));
          model[k] = v;
      }
      if (step % 400 == 0) kept.push_back(m);
    }
    ASSERT_EQ(testing::verify_augmented(m.entries()), "");
    ASSERT_EQ(testing::verify_augmented(s), "");
    std::int64_t sum = 0;
    for (const auto& [k, v] : model) sum += v;
    EXPECT_EQ(augmented_value(m).sum, sum);
    for (const counted_map& old : kept) EXPECT_EQ(testing::verify_augmented(old.entries()), "");
  }
  EXPECT_EQ(counted::alive, before);
}

// ------------------------------------------------------------ probes

struct lengths {
  using value_type = std::size_t;
  static std::size_t of(const std::string& key, int) { return key.size(); }
  static std::size_t combine(std::size_t a, std::size_t b) { return a + b; }
  static std::size_t identity() { return 0; }
};

TEST(AugmentedQueries, BoundsAreKeysOrProbes) {
  using words = augmented_map<std::string, int, lengths, std::less<>>;
  const words w{{"augment", 1}, {"join", 2}, {"split", 3}, {"tree", 4}};
  EXPECT_EQ(augmented_range(w, std::string_view("j"), std::string_view("t")), 9u);
  EXPECT_EQ(augmented_range(w, "a", "k"), 11u);
  EXPECT_EQ(augmented_below(w, std::string("split")), 11u);
  EXPECT_EQ(augmented_above(w, std::string_view("split")), 4u);
}

}  // namespace
}  // namespace joinery::augmented_test
