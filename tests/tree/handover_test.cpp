// Trees handed over by value (moved into an update). The records that only
// the update holds are then taken apart instead of copied: the results must
// be exactly those of the copying updates, and every version that shares
// records with the tree handed over must stay as it was. (An exception
// partway must lose nothing and free everything: faults_test.cpp.)
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::handover_test {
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
}  // namespace joinery::handover_test
