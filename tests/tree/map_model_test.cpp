// Random operations on maps checked against std::map. Several versions stay
// alive at once, so operations land on maps that share records; every
// result is verified, and every version is checked unchanged at the end.
// Beside each map runs the set of its keys, made by the set operations that
// the map's update stands for: the two must always have the same shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery {
namespace {

using int_map = map<int, int>;
using model = std::map<int, int>;
// An entry as the tests make them: its key assignable, unlike a map's own.
using entry = std::pair<int, int>;
using entries = std::vector<entry>;

struct version {
  int_map map;
  tree<int> keys;
  model entries;
};

class Checker {
 public:
  explicit Checker(unsigned seed) : random_(seed) {}

  void run(int steps) {
    for (int i = 0; i < 4; ++i) versions_.push_back(random_version());
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) one_step();
    for (const version& v : versions_) expect_matches(v);
  }

 private:
  int key() { return std::uniform_int_distribution<int>(0, range_)(random_); }
  int value() { return std::uniform_int_distribution<int>(-1000, 1000)(random_); }
  std::size_t pick() { return std::uniform_int_distribution<std::size_t>(0, versions_.size() - 1)(random_); }

  version random_version() {
    version v;
    const int n = std::uniform_int_distribution<int>(0, 120)(random_);
    for (int i = 0; i < n; ++i) {
      const int k = key();
      const int x = value();
      v.map = std::move(v.map).insert_or_assign(k, x);
      v.keys = add(k, v.keys);
      v.entries[k] = x;
    }
    return v;
  }

  static void expect_matches(const int_map& m, const tree<int>& keys, const model& want) {
    const testing::verdict verdict = testing::verify(m.entries());
    ASSERT_EQ(verdict.fault, "");
    ASSERT_EQ(verdict.size, want.size());
    ASSERT_EQ(m.size(), want.size());
    ASSERT_EQ(entries_of(m), entries_of(want));
    ASSERT_EQ(testing::shape(m.entries()), testing::shape(keys));
  }
  static void expect_matches(const version& v) { expect_matches(v.map, v.keys, v.entries); }

  template <class Range>
  static entries entries_of(const Range& r) {
    return entries(r.begin(), r.end());
  }

  void keep(version v) {
    expect_matches(v);
    versions_[pick()] = std::move(v);
  }

  void one_step() {
    const version& a = versions_[pick()];
    const version& b = versions_[pick()];
    const int k = key();
    const int x = value();
    const bool present = a.entries.count(k) != 0;
    switch (std::uniform_int_distribution<int>(0, 14)(random_)) {
      case 0: {
        const int_map m = a.map.insert(k, x);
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
        const int_map m = a.map.erase(k);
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
        look_ups(a, k);
        break;
      case 6:
        positions(a);
        break;
      case 7:
        walk(a);
        break;
      case 8: {
        // Asymmetric, so that the order of the two values shows.
        const auto f = [](int in_a, int in_b) { return 2 * in_a - in_b; };
        const int_map m = union_with(f, a.map, b.map);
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
        const tree<int> keys = union_(a.keys, b.keys);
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
        const int_map m = diff(a.map, b.map);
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
        const int_map m = map_values(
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
    int_map m = a.map;
    m = std::move(m).insert_or_assign(k, x);
    m = std::move(m).update(k + 1, [](int old) { return old - 1; });
    m = std::move(m).insert(k + 2, x);
    m = std::move(m).erase(k + 3);
    model e = a.entries;
    e[k] = x;
    e[k + 1] -= 1;
    e.emplace(k + 2, x);
    e.erase(k + 3);
    const tree<int> keys = remove(k + 3, add(k + 2, add(k + 1, add(k, a.keys))));
    expect_matches(a);
    keep({m, keys, e});
  }

  // An iterator from a map's look-ups against the model's: the same entry,
  // or both at the end; and the same neighbours either way.
  static void same_place(const int_map& m, int_map::iterator it, const model& e, model::const_iterator at) {
    ASSERT_EQ(it == m.end(), at == e.end());
    if (at != e.end()) {
      EXPECT_EQ(*it, *at);
      if (std::next(at) != e.end()) {
        EXPECT_EQ(*std::next(it), *std::next(at));
      }
    }
    if (at != e.begin()) {
      EXPECT_EQ(*std::prev(it), *std::prev(at));
    }
  }

  void look_ups(const version& a, int k) {
    const int_map& m = a.map;
    const model& e = a.entries;
    EXPECT_EQ(m.contains(k), e.count(k) != 0);
    EXPECT_EQ(m.count(k), e.count(k));
    if (e.count(k) != 0) {
      EXPECT_EQ(m.at(k), e.at(k));
    } else {
      EXPECT_THROW((void)m.at(k), std::out_of_range);
    }
    same_place(m, m.find(k), e, e.find(k));
    same_place(m, m.lower_bound(k), e, e.lower_bound(k));
    same_place(m, m.upper_bound(k), e, e.upper_bound(k));
    const auto [first, last] = m.equal_range(k);
    EXPECT_EQ(std::distance(first, last), static_cast<std::ptrdiff_t>(e.count(k)));
    if (!e.empty()) {
      EXPECT_EQ(m.min(), *e.begin());
      EXPECT_EQ(m.max(), *e.rbegin());
    }
  }

  void positions(const version& a) {
    const int_map& m = a.map;
    const model& e = a.entries;
    const auto n = e.size();
    const int k = key();
    EXPECT_EQ(m.rank(k), static_cast<std::size_t>(std::distance(e.begin(), e.lower_bound(k))));
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, n + 1)(random_);
    if (i < n) {
      EXPECT_EQ(m.nth(i), *std::next(e.begin(), static_cast<std::ptrdiff_t>(i)));
    } else {
      EXPECT_THROW((void)m.nth(i), std::out_of_range);
    }
    const int hi = k + std::uniform_int_distribution<int>(-5, 40)(random_);
    const auto from = e.lower_bound(k);
    const auto to = hi > k ? e.lower_bound(hi) : from;
    const entries within(from, to);
    EXPECT_EQ(m.count_range(k, hi), within.size());
    const auto view = m.range(k, hi);
    EXPECT_EQ(view.size(), within.size());
    EXPECT_EQ(entries(view.begin(), view.end()), within);

    const auto cut = std::next(e.begin(), static_cast<std::ptrdiff_t>(std::min(i, n)));
    const auto [front, back] = m.split_at(i);
    const auto [front_keys, back_keys] = a.keys.split_at(i);
    expect_matches(front, front_keys, model(e.begin(), cut));
    expect_matches(back, back_keys, model(cut, e.end()));
    expect_matches(m.take(i), a.keys.take(i), model(e.begin(), cut));
    expect_matches(m.drop(i), a.keys.drop(i), model(cut, e.end()));
  }

  // The iterators, forwards and backwards, against the model's.
  static void walk(const version& a) {
    const int_map& m = a.map;
    const model& e = a.entries;
    ASSERT_EQ(m.empty(), e.empty());
    EXPECT_EQ(entries(m.rbegin(), m.rend()), entries(e.rbegin(), e.rend()));
    entries down;
    for (auto it = m.end(); it != m.begin();) down.push_back(*--it);
    EXPECT_EQ(down, entries(e.rbegin(), e.rend()));
    entries up;
    for (const auto& [key, value] : m) up.emplace_back(key, value);
    EXPECT_EQ(up, entries(e.begin(), e.end()));
  }

  // Maps built from entries in any order and in ascending order; of
  // entries with equal keys the first stays, as std::map keeps it.
  void built(const version& a) {
    entries given(std::uniform_int_distribution<std::size_t>(0, 60)(random_));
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
    const tree<int> set(keys.begin(), keys.end());
    expect_matches(int_map(given.begin(), given.end()), set, e);
    const entries ascending(e.begin(), e.end());
    expect_matches(int_map(ascending.begin(), ascending.end()), set, e);
    // From a std::map, whose entries have const keys.
    std::vector<int> own_keys;
    for (const auto& [key, value] : a.entries) own_keys.push_back(key);
    expect_matches(int_map(a.entries.begin(), a.entries.end()), tree<int>(own_keys.begin(), own_keys.end()), a.entries);
  }

  std::mt19937 random_;
  std::vector<version> versions_;
  int range_ = 200;
};

class MapModelTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(MapModelTest, AgreesWithStdMap) { Checker(GetParam()).run(3000); }

INSTANTIATE_TEST_SUITE_P(Seeds, MapModelTest, ::testing::Values(1u, 2u, 3u, 17u, 2026u, 31337u));

}  // namespace
}  // namespace joinery
