// Random operations checked against std::set, in the frame that the map's
// model test shares (model_checker.hpp): several versions alive at once,
// every result verified, every version checked unchanged at the end. Run
// for every balancing scheme (schemes.hpp), each result checked for its
// scheme's invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "model_checker.hpp"
#include "schemes.hpp"
#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::model_test {
namespace {

using model = std::set<int>;

// A version: a set and the keys it must hold.
template <class Set>
struct set_version {
  Set tree;
  model keys;
};

template <class Row, class Set = testing::scheme_set<Row>>
class set_checker : public testing::model_checker<set_checker<Row>, set_version<Set>> {
  using frame = testing::model_checker<set_checker<Row>, set_version<Set>>;
  using version = set_version<Set>;
  friend frame;

 public:
  using frame::frame;

 private:
  using frame::any_version;
  using frame::keep;
  using frame::key;
  using frame::uniform;
  using frame::uniform_size;

  version random_version() {
    version v;
    const int n = uniform(0, 120);
    for (int i = 0; i < n; ++i) {
      const int k = key();
      v.tree = add(k, v.tree);
      v.keys.insert(k);
    }
    return v;
  }

  static void expect_matches(const Set& t, const model& keys) {
    const testing::verdict verdict = testing::verify_scheme<Row>(t);
    ASSERT_EQ(verdict.fault, "");
    ASSERT_EQ(verdict.size, keys.size());
    ASSERT_EQ(elements(t), std::vector<int>(keys.begin(), keys.end()));
  }
  static void expect_matches(const version& v) { expect_matches(v.tree, v.keys); }

  void one_step() {
    const version& a = any_version();
    const version& b = any_version();
    const int k = key();
    switch (uniform(0, 15)) {
      case 0: {
        const Set t = add(k, a.tree);
        if (a.keys.count(k) != 0) {
          EXPECT_EQ(t.get(), a.tree.get());
        }
        model m = a.keys;
        m.insert(k);
        keep({t, m});
        break;
      }
      case 1: {
        const Set t = remove(k, a.tree);
        if (a.keys.count(k) == 0) {
          EXPECT_EQ(t.get(), a.tree.get());
        }
        model m = a.keys;
        m.erase(k);
        keep({t, m});
        break;
      }
      case 2: {
        const auto [lo, found, hi] = split(detail::join_of<Set>, a.tree, k);
        EXPECT_EQ(found, a.keys.count(k) != 0);
        expect_matches(lo, model(a.keys.begin(), a.keys.lower_bound(k)));
        expect_matches(hi, model(a.keys.upper_bound(k), a.keys.end()));
        break;
      }
      case 3: {
        const Set t = union_(a.tree, b.tree);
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
        const int divisor = uniform(2, 4);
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
        frame::walk(a.tree, a.keys);
        break;
      case 11:
        this->look_ups(a.tree, a.keys, k);
        break;
      case 12:
        positions(a);
        break;
      case 13:
        bulk(a);
        break;
      case 14: {
        // The member forms are the scheme's updates.
        const Set inserted = a.tree.insert(k);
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

  // The positional look-ups, and the trees cut at a position.
  void positions(const version& a) {
    const std::size_t i = frame::positions(a.tree, a.keys);
    const auto [front, back] = a.tree.split_at(i);
    const auto cut = std::next(a.keys.begin(), static_cast<std::ptrdiff_t>(std::min(i, a.keys.size())));
    expect_matches(front, model(a.keys.begin(), cut));
    expect_matches(back, model(cut, a.keys.end()));
    expect_matches(a.tree.take(i), model(a.keys.begin(), cut));
    expect_matches(a.tree.drop(i), model(cut, a.keys.end()));
  }

  // Sets built from ranges, and ranges added to and removed from a set.
  void bulk(const version& a) {
    std::vector<int> keys(uniform_size(0, 60));
    for (int& k : keys) k = key();
    const model given(keys.begin(), keys.end());
    expect_matches(Set(keys.begin(), keys.end()), given);
    const std::vector<int> ascending(given.begin(), given.end());
    expect_matches(Set(ascending.begin(), ascending.end()), given);
    model added = a.keys;
    added.insert(keys.begin(), keys.end());
    keep({add_many(keys, a.tree), added});
    model removed;
    std::set_difference(a.keys.begin(), a.keys.end(), given.begin(), given.end(),
                        std::inserter(removed, removed.end()));
    keep({remove_many(keys, a.tree), removed});
  }
};

template <class Row>
class ModelTest : public ::testing::Test {};
TYPED_TEST_SUITE(ModelTest, testing::scheme_rows);

TYPED_TEST(ModelTest, AgreesWithStdSet) {
  for (const unsigned seed : {1u, 2u, 3u, 17u, 2026u, 31337u}) {
    SCOPED_TRACE(seed);
    set_checker<TypeParam>(seed).run(3000);
  }
}

}  // namespace
}  // namespace joinery::model_test
