// Random operations checked against std::set. Several versions stay alive
// at once, so operations land on trees that share records; every result is
// verified, and every version is checked unchanged at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::model_test {
namespace {

using int_tree = tree<int>;
using model = std::set<int>;

struct version {
  int_tree tree;
  model keys;
};

class Checker {
 public:
  explicit Checker(unsigned seed) : random_(seed) {}

  void run(int steps) {
    for (int i = 0; i < 4; ++i) versions_.push_back(random_version());
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
      one_step();
    }
    for (const version& v : versions_) expect_matches(v.tree, v.keys);
  }

 private:
  int key() { return std::uniform_int_distribution<int>(0, range_)(random_); }
  std::size_t pick() { return std::uniform_int_distribution<std::size_t>(0, versions_.size() - 1)(random_); }

  version random_version() {
    version v;
    const int n = std::uniform_int_distribution<int>(0, 120)(random_);
    for (int i = 0; i < n; ++i) {
      const int k = key();
      v.tree = add(k, v.tree);
      v.keys.insert(k);
    }
    return v;
  }

  void expect_matches(const int_tree& t, const model& keys) {
    const testing::verdict verdict = testing::verify(t);
    ASSERT_EQ(verdict.fault, "");
    ASSERT_EQ(verdict.size, keys.size());
    ASSERT_EQ(elements(t), std::vector<int>(keys.begin(), keys.end()));
  }

  void keep(version v) {
    expect_matches(v.tree, v.keys);
    versions_[pick()] = std::move(v);
  }

  void one_step() {
    const version& a = versions_[pick()];
    const version& b = versions_[pick()];
    const int k = key();
    switch (std::uniform_int_distribution<int>(0, 15)(random_)) {
      case 0: {
        const int_tree t = add(k, a.tree);
        if (a.keys.count(k) != 0) {
          EXPECT_EQ(t.get(), a.tree.get());
        }
        model m = a.keys;
        m.insert(k);
        keep({t, m});
        break;
      }
      case 1: {
        const int_tree t = remove(k, a.tree);
        if (a.keys.count(k) == 0) {
          EXPECT_EQ(t.get(), a.tree.get());
        }
        model m = a.keys;
        m.erase(k);
        keep({t, m});
        break;
      }
      case 2: {
        const auto [lo, found, hi] = split(join_avl, a.tree, k);
        EXPECT_EQ(found, a.keys.count(k) != 0);
        expect_matches(lo, model(a.keys.begin(), a.keys.lower_bound(k)));
        expect_matches(hi, model(a.keys.upper_bound(k), a.keys.end()));
        break;
      }
      case 3: {
        const int_tree t = union_(a.tree, b.tree);
        if (!a.tree) {
          EXPECT_EQ(t.get(), b.tree.get());
        }
        if (!b.tree) {
          EXPECT_EQ(t.get(), a.tree.get());
        }
        model m = a.keys;
        m.insert(b.keys.begin(), b.keys.end());
        keep({t, m});
        break;
      }
      case 4: {
        model m;
        std::set_intersection(a.keys.begin(), a.keys.end(), b.keys.begin(), b.keys.end(), std::inserter(m, m.end()));
        keep({inter(a.tree, b.tree), m});
        break;
      }
      case 5: {
        model m;
        std::set_difference(a.keys.begin(), a.keys.end(), b.keys.begin(), b.keys.end(), std::inserter(m, m.end()));
        keep({diff(a.tree, b.tree), m});
        break;
      }
      case 6: {
        const int divisor = std::uniform_int_distribution<int>(2, 4)(random_);
        const auto [yes, no] = partition([divisor](int x) { return x % divisor == 0; }, a.tree);
        model y, n;
        for (int x : a.keys) (x % divisor == 0 ? y : n).insert(x);
        expect_matches(yes, y);
        expect_matches(no, n);
        break;
      }
      case 7:
        EXPECT_EQ(subset(a.tree, b.tree), std::includes(b.keys.begin(), b.keys.end(), a.keys.begin(), a.keys.end()));
        break;
      case 8:
        EXPECT_EQ(mem(k, a.tree), a.keys.count(k) != 0);
        break;
      case 9:
        EXPECT_EQ(same_fringe(a.tree, b.tree), a.keys == b.keys);
        // Same keys built another way: a different shape, the same fringe.
        EXPECT_TRUE(same_fringe(a.tree, union_(diff(a.tree, b.tree), inter(a.tree, b.tree))));
        break;
      case 10:
        walk(a);
        break;
      case 11:
        bounds(a, k);
        break;
      case 12:
        positions(a);
        break;
      case 13:
        bulk(a);
        break;
      case 14: {
        // The member forms are the AVL updates.
        const int_tree inserted = a.tree.insert(k);
        if (a.keys.count(k) != 0) {
          EXPECT_EQ(inserted.get(), a.tree.get());
        }
        model m = a.keys;
        m.insert(k);
        expect_matches(inserted, m);
        m.erase(k);
        m.erase(k + 1);
        keep({inserted.erase(k).erase(k + 1), m});
        break;
      }
      default:
        keep(random_version());
        break;
    }
  }

  // The iterators, forwards and backwards, against the model's.
  void walk(const version& a) {
    ASSERT_EQ(a.tree.size(), a.keys.size());
    ASSERT_EQ(a.tree.empty(), a.keys.empty());
    EXPECT_EQ(std::vector<int>(a.tree.begin(), a.tree.end()), std::vector<int>(a.keys.begin(), a.keys.end()));
    EXPECT_EQ(std::vector<int>(a.tree.rbegin(), a.tree.rend()), std::vector<int>(a.keys.rbegin(), a.keys.rend()));
    // Backwards from the end by decrements.
    std::vector<int> down;
    for (auto it = a.tree.end(); it != a.tree.begin();) down.push_back(*--it);
    EXPECT_EQ(down, std::vector<int>(a.keys.rbegin(), a.keys.rend()));
    if (!a.keys.empty()) {
      EXPECT_EQ(a.tree.min(), *a.keys.begin());
      EXPECT_EQ(a.tree.max(), *a.keys.rbegin());
    }
  }

  // An iterator from a tree's look-ups against the model's: the same key, or
  // both at the end; and the same neighbours either way.
  void same_place(const int_tree& t, int_tree::iterator it, const model& keys, model::const_iterator at) {
    ASSERT_EQ(it == t.end(), at == keys.end());
    if (at != keys.end()) {
      EXPECT_EQ(*it, *at);
      if (std::next(at) != keys.end()) {
        EXPECT_EQ(*std::next(it), *std::next(at));
      }
    }
    if (at != keys.begin()) {
      EXPECT_EQ(*std::prev(it), *std::prev(at));
    }
  }

  void bounds(const version& a, int k) {
    same_place(a.tree, a.tree.find(k), a.keys, a.keys.find(k));
    same_place(a.tree, a.tree.lower_bound(k), a.keys, a.keys.lower_bound(k));
    same_place(a.tree, a.tree.upper_bound(k), a.keys, a.keys.upper_bound(k));
    const auto [first, last] = a.tree.equal_range(k);
    EXPECT_EQ(std::distance(first, last), static_cast<std::ptrdiff_t>(a.keys.count(k)));
    EXPECT_EQ(a.tree.contains(k), a.keys.count(k) != 0);
    const int hi = k + std::uniform_int_distribution<int>(-5, 40)(random_);
    const auto from = a.keys.lower_bound(k);
    const auto to = hi > k ? a.keys.lower_bound(hi) : from;
    const std::vector<int> within(from, to);
    EXPECT_EQ(a.tree.count_range(k, hi), within.size());
    const auto view = a.tree.range(k, hi);
    EXPECT_EQ(view.size(), within.size());
    EXPECT_EQ(std::vector<int>(view.begin(), view.end()), within);
  }

  void positions(const version& a) {
    const auto n = a.keys.size();
    const int k = key();
    EXPECT_EQ(a.tree.rank(k), static_cast<std::size_t>(std::distance(a.keys.begin(), a.keys.lower_bound(k))));
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, n + 1)(random_);
    if (i < n) {
      EXPECT_EQ(a.tree.nth(i), *std::next(a.keys.begin(), static_cast<std::ptrdiff_t>(i)));
    } else {
      EXPECT_THROW((void)a.tree.nth(i), std::out_of_range);
    }
    const auto [front, back] = a.tree.split_at(i);
    const auto cut = std::next(a.keys.begin(), static_cast<std::ptrdiff_t>(std::min(i, n)));
    expect_matches(front, model(a.keys.begin(), cut));
    expect_matches(back, model(cut, a.keys.end()));
    expect_matches(a.tree.take(i), model(a.keys.begin(), cut));
    expect_matches(a.tree.drop(i), model(cut, a.keys.end()));
  }

  // Sets built from ranges, and ranges added to and removed from a set.
  void bulk(const version& a) {
    std::vector<int> keys(std::uniform_int_distribution<std::size_t>(0, 60)(random_));
    for (int& k : keys) k = key();
    const model given(keys.begin(), keys.end());
    expect_matches(int_tree(keys.begin(), keys.end()), given);
    const std::vector<int> ascending(given.begin(), given.end());
    expect_matches(int_tree(ascending.begin(), ascending.end()), given);
    model added = a.keys;
    added.insert(keys.begin(), keys.end());
    keep({add_many(keys, a.tree), added});
    model removed;
    std::set_difference(a.keys.begin(), a.keys.end(), given.begin(), given.end(),
                        std::inserter(removed, removed.end()));
    keep({remove_many(keys, a.tree), removed});
  }

  std::mt19937 random_;
  std::vector<version> versions_;
  int range_ = 200;
};

class ModelTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ModelTest, AgreesWithStdSet) { Checker(GetParam()).run(3000); }

INSTANTIATE_TEST_SUITE_P(Seeds, ModelTest, ::testing::Values(1u, 2u, 3u, 17u, 2026u, 31337u));

}  // namespace
}  // namespace joinery::model_test
