// Trees handed over by value (moved into an update). The records that only
// the update holds are then taken apart instead of copied: the results must
// be exactly those of the copying updates, every version that shares
// records with the tree handed over must stay as it was, and an exception
// partway must lose nothing and free everything.
#include <gtest/gtest.h>

#include <compare>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery {
namespace {

using int_tree = tree<int>;
using testing::shape;

// Another handle on some part of a tree, so that the records above it are
// held by the tree alone and the ones from it down are shared.
enum class kept { nothing, whole, left, right, deep };

class Differential : public ::testing::TestWithParam<unsigned> {
 protected:
  int key() { return std::uniform_int_distribution<int>(0, 300)(random_); }

  int_tree part_to_keep(const int_tree& t) {
    switch (static_cast<kept>(std::uniform_int_distribution<int>(0, 4)(random_))) {
      case kept::nothing:
        return {};
      case kept::whole:
        return t;
      case kept::left:
        return t ? t->left : int_tree{};
      case kept::right:
        return t ? t->right : int_tree{};
      case kept::deep: {
        int_tree at = t;
        while (at && std::uniform_int_distribution<int>(0, 3)(random_) != 0) {
          at = std::uniform_int_distribution<int>(0, 1)(random_) == 0 ? at->left : at->right;
        }
        return at;
      }
    }
    return {};
  }

  std::mt19937 random_{GetParam()};
};

// Each step applies one update to a tree twice: first to a copy, whose
// result is written down and dropped, then to the tree itself handed over,
// while another handle may keep part of it. The two results must have the
// same shape, and the part kept must be unchanged.
TEST_P(Differential, HandingOverGivesTheShapesOfCopying) {
  int_tree t;
  std::set<int> model;
  for (int step = 0; step < 3000 && !HasFailure(); ++step) {
    const int k = key();
    const int_tree keep = part_to_keep(t);
    const std::string keep_shape = shape(keep);
    const auto* before = t.get();
    switch (std::uniform_int_distribution<int>(0, 5)(random_)) {
      case 0:
      case 1: {
        const std::string want = shape(add(k, t));
        const bool present = model.count(k) != 0;
        t = add(k, std::move(t));
        EXPECT_EQ(shape(t), want);
        if (present) {
          EXPECT_EQ(t.get(), before);
        }
        model.insert(k);
        break;
      }
      case 2: {
        const std::string want = shape(remove(k, t));
        const bool present = model.count(k) != 0;
        t = remove(k, std::move(t));
        EXPECT_EQ(shape(t), want);
        if (!present) {
          EXPECT_EQ(t.get(), before);
        }
        model.erase(k);
        break;
      }
      case 3: {
        // Split, then join the halves back around the key.
        std::string want_low, want_high, want_joined;
        {
          auto [low, found, high] = split(join_avl, t, k);
          want_low = shape(low);
          want_high = shape(high);
          want_joined = shape(join_avl(low, k, high));
        }
        auto [low, found, high] = split(join_avl, std::move(t), k);
        EXPECT_EQ(found, model.count(k) != 0);
        EXPECT_EQ(shape(low), want_low);
        EXPECT_EQ(shape(high), want_high);
        t = join_avl(std::move(low), k, std::move(high));
        EXPECT_EQ(shape(t), want_joined);
        model.insert(k);
        break;
      }
      case 4: {
        if (!t) break;
        std::string want_rest;
        {
          const auto [rest, max] = remove_max_elt(join_avl, t);
          want_rest = shape(rest);
        }
        auto [rest, max] = remove_max_elt(join_avl, std::move(t));
        EXPECT_EQ(max, *model.rbegin());
        EXPECT_EQ(shape(rest), want_rest);
        t = std::move(rest);
        model.erase(max);
        break;
      }
      default: {
        // Merge the keys below k with those above it: k is dropped.
        std::string want;
        {
          auto [low, found, high] = split(join_avl, t, k);
          want = shape(merge(join_avl, low, high));
        }
        auto [low, found, high] = split(join_avl, std::move(t), k);
        t = merge(join_avl, std::move(low), std::move(high));
        EXPECT_EQ(shape(t), want);
        model.erase(k);
        break;
      }
    }
    EXPECT_EQ(shape(keep), keep_shape);
    const testing::verdict verdict = testing::verify(t);
    ASSERT_EQ(verdict.fault, "");
    ASSERT_EQ(elements(t), std::vector<int>(model.begin(), model.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, ::testing::Values(1u, 7u, 42u, 2026u));

// A key whose copies fail on demand, and which counts its live instances,
// so that a leak or a double destruction shows in the count.
struct fragile {
  static inline int live = 0;
  static inline int copies_left = -1;  // a copy fails when this reaches 0; -1: never

  int value;
  explicit fragile(int v) : value(v) { ++live; }
  fragile(const fragile& other) : value(other.value) {
    if (copies_left == 0) throw std::runtime_error("copy failed");
    if (copies_left > 0) --copies_left;
    ++live;
  }
  fragile(fragile&& other) noexcept : value(other.value) { ++live; }
  fragile& operator=(const fragile&) = delete;
  ~fragile() { --live; }
  // std::compare_three_way asks for == beside <=>.
  [[maybe_unused]] friend bool operator==(const fragile& a, const fragile& b) { return a.value == b.value; }
  friend std::strong_ordering operator<=>(const fragile& a, const fragile& b) { return a.value <=> b.value; }
};

using fragile_tree = tree<fragile>;

std::vector<int> values(const fragile_tree& t) {
  std::vector<int> out;
  iter([&](const fragile& k) { out.push_back(k.value); }, t);
  return out;
}

fragile_tree evens_below(int n) {
  fragile_tree t;
  for (int k = 0; k < n; k += 2) t = add(fragile(k), std::move(t));
  return t;
}

struct failing_row {
  const char* name;
  // The update, given the tree handed over; it returns the keys of its
  // result.
  std::vector<int> (*update)(fragile_tree);
};

void PrintTo(const failing_row& row, std::ostream* out) { *out << row.name; }

class FailingCopies : public ::testing::TestWithParam<failing_row> {};

// The update is run with the n-th key copy failing, for n = 0, 1, ... until
// it succeeds; a handle on a subtree keeps part of the tree shared. After
// each failure the shared part is as it was, and once everything is dropped
// no key is left alive.
TEST_P(FailingCopies, LoseNothingAndFreeEverything) {
  const failing_row& row = GetParam();
  const std::vector<int> want = row.update(evens_below(80));
  bool succeeded = false;
  for (int n = 0; n < 10'000 && !succeeded; ++n) {
    {
      fragile_tree t = evens_below(80);
      const fragile_tree kept = t->right->left;
      const std::vector<int> kept_keys = values(kept);
      fragile::copies_left = n;
      try {
        const std::vector<int> got = row.update(std::move(t));
        fragile::copies_left = -1;
        EXPECT_EQ(got, want);
        succeeded = true;
      } catch (const std::runtime_error&) {
        fragile::copies_left = -1;
      }
      EXPECT_EQ(values(kept), kept_keys);
    }
    ASSERT_EQ(fragile::live, 0) << "after the copy numbered " << n;
  }
  EXPECT_TRUE(succeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Updates, FailingCopies,
    ::testing::Values(
        failing_row{"add", [](fragile_tree given) { return values(add(fragile(41), std::move(given))); }},
        failing_row{"remove", [](fragile_tree given) { return values(remove(fragile(40), std::move(given))); }},
        failing_row{"split",
                    [](fragile_tree given) {
                      auto [low, found, high] = split(join_avl, std::move(given), fragile(30));
                      std::vector<int> keys = values(low);
                      for (int k : values(high)) keys.push_back(k);
                      return keys;
                    }},
        failing_row{"remove_max_elt",
                    [](fragile_tree given) { return values(remove_max_elt(join_avl, std::move(given)).rest); }},
        failing_row{"join_avl",
                    [](fragile_tree given) {
                      return values(join_avl(std::move(given), fragile(1000), node(fragile_tree{}, fragile(1001), {})));
                    }},
        failing_row{"union_", [](fragile_tree given) { return values(union_(std::move(given), evens_below(30))); }}),
    [](const ::testing::TestParamInfo<failing_row>& row) { return std::string(row.param.name); });

TEST(HandOver, AChainIsTakenApartWithoutRecursion) {
  constexpr int n = 200'000;
  const auto chain = [] {
    int_tree t;
    for (int k = n; k > 0; --k) t = node(int_tree{}, k, std::move(t));
    return t;
  };
  const int_tree without = remove(n, chain());
  EXPECT_EQ(testing::verify(without, false).size, static_cast<std::size_t>(n - 1));
  auto [low, found, high] = split(join_avl, chain(), n - 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(testing::verify(low).size, static_cast<std::size_t>(n - 2));
  EXPECT_EQ(remove_max_elt(join_avl, chain()).max, n);
}

int_tree evens_to(int n) {
  int_tree t;
  for (int k = 0; k <= n; k += 2) t = add(k, std::move(t));
  return t;
}

// The tree is moved from only once the key is bound, and the key is not
// read after the records it may live in are freed.
TEST(HandOver, AKeyMayComeFromTheTreeHandedOver) {
  int_tree t = evens_to(98);
  const int root = t->key;
  t = remove(t->key, std::move(t));
  EXPECT_FALSE(mem(root, t));
  EXPECT_EQ(testing::verify(t).size, 49u);

  const auto* before = t.get();
  t = add(t->left->key, std::move(t));
  EXPECT_EQ(t.get(), before);

  const int pivot = t->right->key;
  auto [low, found, high] = split(join_avl, std::move(t), t->right->key);
  EXPECT_TRUE(found);
  EXPECT_FALSE(mem(pivot, low));
  EXPECT_FALSE(mem(pivot, high));
  EXPECT_EQ(testing::verify(low).size + testing::verify(high).size, 48u);

  const int_tree without = remove(low->left->key, std::move(low));
  EXPECT_EQ(testing::verify(without).fault, "");
}

// A tree made out of order with `node` is no set, but updates still give
// it the shapes that copying gives; and a key read from it must not be
// freed while the update still uses it, whichever record it sits in.
TEST(HandOver, AKeyFromATreeOutOfOrderOutlivesItsUse) {
  const auto out_of_order = [] { return node(evens_to(28), 1, int_tree{}); };
  const std::size_t n = elements(out_of_order()).size();
  for (std::size_t i = 0; i < n; ++i) {
    int_tree t = out_of_order();
    std::vector<const int*> keys;
    iter([&keys](const int& k) { keys.push_back(&k); }, t);
    const int key = *keys[i];
    const int_tree copy = out_of_order();
    const std::string want = shape(add(key, copy));
    EXPECT_EQ(shape(add(*keys[i], std::move(t))), want) << "key " << key;
  }
}

// Threads hand over trees of their own that all share one base: the base
// must come out whole, and each thread's tree right.
TEST(HandOver, ThreadsHandOverTreesThatShareRecords) {
  int_tree base;
  for (int k = 0; k < 2000; ++k) base = add(k, std::move(base));
  std::vector<std::thread> threads;
  std::vector<std::size_t> sizes(8);
  for (int id = 0; id < 8; ++id) {
    threads.emplace_back([&base, &sizes, id] {
      int_tree mine = base;
      for (int round = 0; round < 300; ++round) {
        mine = add(5000 + round, std::move(mine));
        mine = remove((round * 7 + id) % 2000, std::move(mine));
      }
      sizes[static_cast<std::size_t>(id)] = testing::verify(mine).size;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(elements(base).size(), 2000u);
  EXPECT_EQ(testing::verify(base).fault, "");
  for (const std::size_t size : sizes) EXPECT_EQ(size, 2000u);
}

}  // namespace
}  // namespace joinery
