// Random operations on augmented maps checked against std::map and brute
// force. Several versions stay alive at once, so operations land on maps
// that share records; every result is checked for its scheme's invariant,
// for the augmented value of every record recomputed from its subtree,
// and against the plain map of the same scheme made by the same
// operations, which must have the very same shape and scheme data; every
// query is checked against the combination of the model's entries one by
// one. Run for every balancing scheme (schemes.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "augmented.hpp"
#include "model_checker.hpp"
#include "schemes.hpp"
#include "tree/augmented_map.hpp"
#include "tree/tree.hpp"

namespace joinery::augmented_model_test {
namespace {

using testing::trace;
using testing::traced;
using model = std::map<int, int>;
using entry = std::pair<int, int>;
using entries = std::vector<entry>;

// A version: an augmented map, the plain map made by the same operations,
// and the entries both must hold.
template <class Map, class Plain>
struct version_of {
  Map map;
  Plain plain;
  model entries;
};

template <class Row, class Map = augmented_map<int, int, traced, std::compare_three_way, pooled, typename Row::balance>,
          class Plain = map<int, int, std::compare_three_way, pooled, typename Row::balance>>
class augmented_checker : public testing::model_checker<augmented_checker<Row>, version_of<Map, Plain>> {
  using frame = testing::model_checker<augmented_checker<Row>, version_of<Map, Plain>>;
  using version = version_of<Map, Plain>;
  friend frame;

 public:
  using frame::frame;

 private:
  using frame::any_version;
  using frame::keep;
  using frame::uniform;
  using frame::uniform_size;

  // Values are never negative, so that the running sums grow.
  int value() { return uniform(0, 1000); }

  version random_version() {
    version v;
    const int n = uniform(0, 120);
    for (int i = 0; i < n; ++i) {
      const int k = this->key();
      const int x = value();
      v.map = std::move(v.map).insert_or_assign(k, x);
      v.plain = std::move(v.plain).insert_or_assign(k, x);
      v.entries[k] = x;
    }
    return v;
  }

  static void expect_matches(const Map& m, const Plain& plain, const model& want) {
    const testing::verdict verdict = testing::verify_scheme<Row>(m.entries());
    ASSERT_EQ(verdict.fault, "");
    ASSERT_EQ(verdict.size, want.size());
    ASSERT_EQ(testing::verify_augmented(m.entries()), "");
    ASSERT_EQ(entries(m.begin(), m.end()), entries(want.begin(), want.end()));
    ASSERT_EQ(testing::same_records<Row>(m.entries(), plain.entries()), "");
    EXPECT_EQ(augmented_value(m), testing::combine_all<traced>(want.begin(), want.end()));
  }
  static void expect_matches(const version& v) { expect_matches(v.map, v.plain, v.entries); }

  void one_step() {
    const version& a = any_version();
    const version& b = any_version();
    const int k = this->key();
    const int x = value();
    switch (uniform(0, 15)) {
      case 0: {
        model e = a.entries;
        e.emplace(k, x);
        keep({a.map.insert(k, x), a.plain.insert(k, x), e});
        break;
      }
      case 1: {
        model e = a.entries;
        e[k] = x;
        keep({a.map.insert_or_assign(k, x), a.plain.insert_or_assign(k, x), e});
        break;
      }
      case 2: {
        const auto f = [](int old) { return (3 * old + 1) % 1000; };
        model e = a.entries;
        e[k] = f(e[k]);
        keep({a.map.update(k, f), a.plain.update(k, f), e});
        break;
      }
      case 3: {
        model e = a.entries;
        e.erase(k);
        keep({a.map.erase(k), a.plain.erase(k), e});
        break;
      }
      case 4:
        handed_over(a, k, x);
        break;
      case 5: {
        const auto f = [](int in_a, int in_b) { return (2 * in_a + in_b) % 1000; };
        model e = b.entries;
        for (const auto& [key, value] : a.entries) {
          const auto [at, added] = e.emplace(key, value);
          if (!added) at->second = f(value, at->second);
        }
        keep({union_with(f, a.map, b.map), union_with(f, a.plain, b.plain), e});
        break;
      }
      case 6: {
        model e = b.entries;
        for (const auto& kv : a.entries) e.insert(kv);
        keep({union_(a.map, b.map), union_(a.plain, b.plain), e});
        break;
      }
      case 7: {
        model e;
        for (const auto& [key, value] : b.entries) {
          if (a.entries.count(key) != 0) e.emplace(key, value);
        }
        keep({inter(a.map, b.map), inter(a.plain, b.plain), e});
        break;
      }
      case 8: {
        model e;
        for (const auto& [key, value] : a.entries) {
          if (b.entries.count(key) == 0) e.emplace(key, value);
        }
        keep({diff(a.map, b.map), diff(a.plain, b.plain), e});
        break;
      }
      case 9:
        positions(a);
        break;
      case 10:
        built(a);
        break;
      case 11: {
        model e;
        for (const auto& [key, value] : a.entries) e.emplace(key, 2 * value + 1);
        const auto f = [](int v) { return 2 * v + 1; };
        keep({map_values(f, a.map), map_values(f, a.plain), e});
        break;
      }
      case 12:
      case 13:
        queries(a);
        break;
      case 14:
        filtered(a);
        break;
      default:
        keep(random_version());
        break;
    }
  }

  // The updates on a map handed over give what they give on one copied.
  void handed_over(const version& a, int k, int x) {
    Map m = a.map;
    m = std::move(m).insert_or_assign(k, x);
    m = std::move(m).update(k + 1, [](int old) { return old + 1; });
    m = std::move(m).insert(k + 2, x);
    m = std::move(m).erase(k + 3);
    const Plain plain =
        a.plain.insert_or_assign(k, x).update(k + 1, [](int old) { return old + 1; }).insert(k + 2, x).erase(k + 3);
    model e = a.entries;
    e[k] = x;
    e[k + 1] += 1;
    e.emplace(k + 2, x);
    e.erase(k + 3);
    expect_matches(a);
    keep({m, plain, e});
  }

  // The maps cut at a position, and a range of positions erased.
  void positions(const version& a) {
    const model& e = a.entries;
    const std::size_t i = uniform_size(0, e.size() + 1);
    const auto cut = std::next(e.begin(), static_cast<std::ptrdiff_t>(std::min(i, e.size())));
    const auto [front, back] = a.map.split_at(i);
    const auto [plain_front, plain_back] = a.plain.split_at(i);
    expect_matches(front, plain_front, model(e.begin(), cut));
    expect_matches(back, plain_back, model(cut, e.end()));
    expect_matches(a.map.take(i), a.plain.take(i), model(e.begin(), cut));
    expect_matches(a.map.drop(i), a.plain.drop(i), model(cut, e.end()));
    const std::size_t j = uniform_size(std::min(i, e.size()), e.size());
    const auto to = std::next(e.begin(), static_cast<std::ptrdiff_t>(j));
    model rest(e.begin(), cut);
    rest.insert(to, e.end());
    const auto from_map = std::next(a.map.begin(), std::distance(e.begin(), cut));
    const auto from_plain = std::next(a.plain.begin(), std::distance(e.begin(), cut));
    keep({a.map.erase(from_map, std::next(a.map.begin(), static_cast<std::ptrdiff_t>(j))),
          a.plain.erase(from_plain, std::next(a.plain.begin(), static_cast<std::ptrdiff_t>(j))), rest});
  }

  // Maps built from entries in any order and in ascending order, and a
  // range of entries inserted.
  void built(const version& a) {
    entries given(uniform_size(0, 60));
    for (auto& [key, value] : given) {
      key = this->key();
      value = this->value();
    }
    model e;
    for (const auto& kv : given) e.insert(kv);
    expect_matches(Map(given.begin(), given.end()), Plain(given.begin(), given.end()), e);
    const entries ascending(e.begin(), e.end());
    expect_matches(Map(ascending.begin(), ascending.end()), Plain(ascending.begin(), ascending.end()), e);
    model added = a.entries;
    for (const auto& kv : given) added.insert(kv);
    keep({a.map.insert(given.begin(), given.end()), a.plain.insert(given.begin(), given.end()), added});
  }

  // Every query against the model's entries combined one by one.
  void queries(const version& a) {
    const model& e = a.entries;
    const int lo = this->key() - 5;
    const int hi = lo + uniform(-5, 80);
    const auto from = e.lower_bound(lo);
    const auto to = hi > lo ? e.lower_bound(hi) : from;
    EXPECT_EQ(augmented_range(a.map, lo, hi), testing::combine_all<traced>(from, to)) << lo << " " << hi;
    EXPECT_EQ(augmented_below(a.map, hi), testing::combine_all<traced>(e.begin(), e.lower_bound(hi)));
    EXPECT_EQ(augmented_above(a.map, lo), testing::combine_all<traced>(e.upper_bound(lo), e.end()));
    // The pieces that visit_range gives, summed, and their count.
    std::int64_t sum = 0;
    std::size_t calls = 0;
    visit_range(
        a.map, lo, hi,
        [&](const trace& whole) {
          sum += whole.sum;
          ++calls;
        },
        [&](const std::pair<const int, int>& kv) {
          EXPECT_TRUE(kv.first >= lo && kv.first < hi);
          sum += kv.second;
          ++calls;
        });
    EXPECT_EQ(sum, testing::combine_all<traced>(from, to).sum);
    EXPECT_LE(calls, 4 * static_cast<std::size_t>(measured_height(a.map.entries())) + 1);
    // The first entry at which the running sum reaches a bound.
    const std::int64_t total = augmented_value(a.map).sum;
    const std::int64_t bound = static_cast<std::int64_t>(uniform(0, static_cast<int>(total + 20)));
    auto want = e.begin();
    for (std::int64_t running = 0; want != e.end(); ++want) {
      running += want->second;
      if (running >= bound) break;
    }
    const auto found = first_where([bound](const trace& t) { return t.sum >= bound; }, a.map);
    frame::same_place(a.map, found, e, want);
  }

  // The entries whose values reach a bound, through the maximum.
  void filtered(const version& a) {
    const int bound = uniform(0, 1100);
    model e;
    for (const auto& kv : a.entries) {
      if (kv.second >= bound) e.insert(kv);
    }
    const Map m = augmented_filter([bound](const trace& t) { return t.max >= bound; }, a.map);
    if (e.size() == a.entries.size()) {
      EXPECT_EQ(m.entries().get(), a.map.entries().get());
    }
    ASSERT_EQ(testing::verify_scheme<Row>(m.entries()).fault, "");
    ASSERT_EQ(testing::verify_augmented(m.entries()), "");
    EXPECT_EQ(entries(m.begin(), m.end()), entries(e.begin(), e.end()));
    // No operation of plain maps makes the filter's shape: the plain
    // version is a copy of it, record by record, for the steps after.
    keep({m, Plain(testing::copy_records<typename Plain::entries_type>(m.entries())), e});
  }
};

template <class Row>
class AugmentedModelTest : public ::testing::Test {};
TYPED_TEST_SUITE(AugmentedModelTest, testing::scheme_rows);

TYPED_TEST(AugmentedModelTest, AgreesWithStdMapAndBruteForce) {
  for (const unsigned seed : {1u, 2u, 3u, 2027u}) {
    SCOPED_TRACE(seed);
    augmented_checker<TypeParam>(seed).run(2500);
  }
}

}  // namespace
}  // namespace joinery::augmented_model_test
