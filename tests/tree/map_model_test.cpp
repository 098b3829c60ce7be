// Random operations on maps checked against std::map. Several versions stay
// alive at once, so operations land on maps that share records; every
// result is verified, and every version is checked unchanged at the end.
// Beside each map runs the set of its keys, made by the set operations that
// the map's update stands for: the two must always have the same shape. Run
// for every balancing scheme (schemes.hpp), each result checked for its
// scheme's invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "model_checker.hpp"
#include "schemes.hpp"
#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::map_model_test {
namespace {

using model = std::map<int, int>;
using entry = std::pair<int, int>;
using entries = std::vector<entry>;

// A version: a map, the set of its keys, made by the set operations that
// the map's update stands for, and the entries it must hold.
template <class Map, class Keys>
struct map_version {
  Map map;
  Keys keys;
  model entries;
};

template <class Row, class Map = map<int, int, std::compare_three_way, pooled, typename Row::balance>,
          class Keys = testing::scheme_set<Row>>
class map_checker : public testing::model_checker<map_checker<Row>, map_version<Map, Keys>> {
  using frame = testing::model_checker<map_checker<Row>, map_version<Map, Keys>>;
  using version = map_version<Map, Keys>;
  friend frame;

 public:
  using frame::frame;

 private:
  using frame::any_version;
  using frame::keep;
  using frame::uniform;
  using frame::uniform_size;

  int value() { return uniform(-1000, 1000); }

  version random_version() {
    version v;
    const int n = uniform(0, 120);
    for (int i = 0; i < n; ++i) {
      const int k = this->key();
      const int x = value();
      v.map = std::move(v.map).insert_or_assign(k, x);
      v.keys = add(k, v.keys);
      v.entries[k] = x;
    }
    return v;
  }

  static void expect_matches(const Map& m, const Keys& keys, const model& want) {
    const testing::verdict verdict = testing::verify_scheme<Row>(m.entries());
    ASSERT_EQ(verdict.fault, "");
    ASSERT_EQ(verdict.size, want.size());
    ASSERT_EQ(m.size(), want.size());
    ASSERT_EQ(entries_of(m), entries_of(want));
    ASSERT_EQ(testing::shape(m.entries()), testing::shape(keys));
  }
  static void expect_matches(const version& v) { expect_matches(v.map, v.keys, v.entries); }

  template <class Range>
  static entries entries_of(const Range& r) {
    // The keys of std::map's entries are const, so both sides are copied into vectors of entry
    // before they are compared.
    return entries(r.begin(), r.end());
  }

  void one_step() {
    const version& a = any_version();
    const version& b = any_version();
    const int k = this->key();
    const int x = value();
    const bool present = a.entries.count(k) != 0;
    switch (uniform(0, 14)) {
      case 0: {
        const Map m = a.map.insert(k, x);
        if (present) {
          EXPECT_EQ(m.entries().get(), a.map.entries().get());
        }
        model e = a.entries;
        e.emplace(k, x);
        keep({m, add(k, a.keys), e});
        break;
      }
      case 1: {
        model e = a.entries;
        e[k] = x;
        keep({a.map.insert_or_assign(k, x), add(k, a.keys), e});
        break;
      }
      case 2: {
        const auto f = [](int old) { return 3 * old + 1; };
        model e = a.entries;
        e[k] = f(e[k]);
        keep({a.map.update(k, f), add(k, a.keys), e});
        break;
      }
      case 3: {
        const Map m = a.map.erase(k);
        if (!present) {
          EXPECT_EQ(m.entries().get(), a.map.entries().get());
        }
        model e = a.entries;
        e.erase(k);
        keep({m, remove(k, a.keys), e});
        break;
      }
      case 4:
        handed_over(a, k, x);
        break;
      case 5:
        this->look_ups(a.map, a.entries, k);
        if (a.entries.count(k) != 0) {
          EXPECT_EQ(a.map.at(k), a.entries.at(k));
        } else {
          EXPECT_THROW((void)a.map.at(k), std::out_of_range);
        }
        break;
      case 6:
        positions(a);
        break;
      case 7:
        frame::walk(a.map, a.entries);
        break;
      case 8: {
        // Asymmetric, so that the order of the two values shows.
        const auto f = [](int in_a, int in_b) { return 2 * in_a - in_b; };
        const Map m = union_with(f, a.map, b.map);
        if (a.map.empty()) {
          EXPECT_EQ(m.entries().get(), b.map.entries().get());
        }
        if (b.map.empty()) {
          EXPECT_EQ(m.entries().get(), a.map.entries().get());
        }
        model e = b.entries;
        for (const auto& [key, value] : a.entries) {
          const auto [at, added] = e.emplace(key, value);
          if (!added) at->second = f(value, at->second);
        }
        const Keys keys = union_(a.keys, b.keys);
        expect_matches(a);
        expect_matches(b);
        keep({m, keys, e});
        break;
      }
      case 9: {
        model e;
        for (const auto& [key, value] : b.entries) {
          if (a.entries.count(key) != 0) e.emplace(key, value);
        }
        keep({inter(a.map, b.map), inter(a.keys, b.keys), e});
        break;
      }
      case 10: {
        const Map m = diff(a.map, b.map);
        if (b.map.empty()) {
          EXPECT_EQ(m.entries().get(), a.map.entries().get());
        }
        model e;
        for (const auto& [key, value] : a.entries) {
          if (b.entries.count(key) == 0) e.emplace(key, value);
        }
        keep({m, diff(a.keys, b.keys), e});
        break;
      }
      case 11: {
        std::vector<int> seen;
        const Map m = map_values(
            [&seen](int v) {
              seen.push_back(v);
              return 2 * v - 7;
            },
            a.map);
        model e;
        std::vector<int> values;
        for (const auto& [key, value] : a.entries) {
          values.push_back(value);
          e.emplace(key, 2 * value - 7);
        }
        EXPECT_EQ(seen, values);
        keep({m, a.keys, e});
        break;
      }
      case 12: {
        // An accumulator that tells the order of the calls.
        const auto step = [](int key, int value, long long total) { return total * 31 % 1000003 + 7 * key + value; };
        long long expected = 5;
        for (const auto& [key, value] : a.entries) expected = step(key, value, expected);
        EXPECT_EQ(fold(step, a.map, 5LL), expected);
        break;
      }
      case 13:
        built(a);
        break;
      default:
        keep(random_version());
        break;
    }
  }

  // The updates on a map handed over give what they give on one copied, and
  // leave the other versions that share its records as they were.
  void handed_over(const version& a, int k, int x) {
    Map m = a.map;
    m = std::move(m).insert_or_assign(k, x);
    m = std::move(m).update(k + 1, [](int old) { return old - 1; });
    m = std::move(m).insert(k + 2, x);
    m = std::move(m).erase(k + 3);
    model e = a.entries;
    e[k] = x;
    e[k + 1] -= 1;
    e.emplace(k + 2, x);
    e.erase(k + 3);
    const Keys keys = remove(k + 3, add(k + 2, add(k + 1, add(k, a.keys))));
    expect_matches(a);
    keep({m, keys, e});
  }

  // The positional look-ups, and the maps (and their keys) cut at a
  // position.
  void positions(const version& a) {
    const Map& m = a.map;
    const model& e = a.entries;
    const std::size_t i = frame::positions(m, e);
    const auto cut = std::next(e.begin(), static_cast<std::ptrdiff_t>(std::min(i, e.size())));
    const auto [front, back] = m.split_at(i);
    const auto [front_keys, back_keys] = a.keys.split_at(i);
    expect_matches(front, front_keys, model(e.begin(), cut));
    expect_matches(back, back_keys, model(cut, e.end()));
    expect_matches(m.take(i), a.keys.take(i), model(e.begin(), cut));
    expect_matches(m.drop(i), a.keys.drop(i), model(cut, e.end()));
  }

  // Maps built from entries in any order and in ascending order; of
  // entries with equal keys the first stays, as std::map keeps it.
  void built(const version& a) {
    entries given(uniform_size(0, 60));
    for (auto& [key, value] : given) {
      key = this->key();
      value = this->value();
    }
    model e;
    std::vector<int> keys;
    for (const auto& [key, value] : given) {
      e.emplace(key, value);
      keys.push_back(key);
    }
    const Keys set(keys.begin(), keys.end());
    expect_matches(Map(given.begin(), given.end()), set, e);
    const entries ascending(e.begin(), e.end());
    expect_matches(Map(ascending.begin(), ascending.end()), set, e);
    // From a std::map, whose entries have const keys.
    std::vector<int> own_keys;
    for (const auto& [key, value] : a.entries) own_keys.push_back(key);
    expect_matches(Map(a.entries.begin(), a.entries.end()), Keys(own_keys.begin(), own_keys.end()), a.entries);
  }
};

template <class Row>
class MapModelTest : public ::testing::Test {};
TYPED_TEST_SUITE(MapModelTest, testing::scheme_rows);

TYPED_TEST(MapModelTest, AgreesWithStdMap) {
  for (const unsigned seed : {1u, 2u, 3u, 17u, 2026u, 31337u}) {
    SCOPED_TRACE(seed);
    map_checker<TypeParam>(seed).run(3000);
  }
}

}  // namespace
}  // namespace joinery::map_model_test
