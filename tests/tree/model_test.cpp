// Random operations checked against std::set. Several versions stay alive
// at once, so operations land on trees that share records; every result is
// verified, and every version is checked unchanged at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery {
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
    switch (std::uniform_int_distribution<int>(0, 10)(random_)) {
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
      default:
        keep(random_version());
        break;
    }
  }

  std::mt19937 random_;
  std::vector<version> versions_;
  int range_ = 200;
};

class ModelTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ModelTest, AgreesWithStdSet) { Checker(GetParam()).run(3000); }

INSTANTIATE_TEST_SUITE_P(Seeds, ModelTest, ::testing::Values(1u, 2u, 3u, 17u, 2026u, 31337u));

}  // namespace
}  // namespace joinery
