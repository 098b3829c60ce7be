// The parallel partition: its trees are those of the sequential partition,
// which inserts each side's keys one by one in ascending order, so the rule
// for the shape of such insertions is checked against `add` itself; the
// predicate is called exactly once per key; its failure passes on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "sanitized.hpp"
#include "shape.hpp"
#include "tree/parallel.hpp"
#include "workers.hpp"

namespace joinery::parallel_partition_test {
namespace {

using testing::on_workers;

using set = tree<int>;

// Whether two trees have the same shape, heights and sizes, and the same
// keys; `b`'s records are all new.
bool same_records(const set& a, const set& b) {
  std::vector<std::pair<const set::record*, const set::record*>> pending{{a.get(), b.get()}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x == nullptr || y == nullptr) {
      if (x != y) return false;
      continue;
    }
    if (x == y || x->key != y->key || x->height != y->height || x->size != y->size) return false;
    pending.emplace_back(x->left.get(), y->left.get());
    pending.emplace_back(x->right.get(), y->right.get());
  }
  return true;
}

// Whether the rule below is checked for m keys: every m up to 3000, then
// at intervals up to 10^5 and about a power of two. Under a sanitizer every
// m up to 600, then every seventh, and the intervals four times as long.
bool checked(int m) {
  if (m == 65535 || m == 65536 || m == 100000) return true;
  if (!testing::sanitized) return m <= 3000 || m % 997 == 0;
  return m <= 600 || (m <= 3000 && m % 7 == 0) || (m >= 2046 && m <= 2050) || m % (4 * 997) == 0;
}

// The rule for the tree that m insertions in ascending order make, built
// from the keys 1 to m, against those insertions.
TEST(AscendingInsertion, TheShapeOfMKeysFollowsTheRule) {
  set inserted;
  for (int m = 1; m <= 100000; ++m) {
    inserted = add(m, std::move(inserted));
    if (!checked(m)) continue;
    auto at = [](std::size_t i) { return static_cast<int>(i) + 1; };
    const set built = detail::ascending_forking<set>(0, static_cast<std::size_t>(m), at,
                                                     detail::fork_budget::for_keys(static_cast<std::size_t>(m)));
    ASSERT_TRUE(same_records(inserted, built)) << m << " keys";
  }
}

TEST(AscendingInsertion, SmallShapes) {
  const struct {
    std::size_t keys;
    const char* shape;
  } rows[] = {
      {0, "."},
      {1, "1"},
      {2, "(1 2 .)"},
      {3, "(1 2 3)"},
      {4, "(1 2 (3 4 .))"},
      {6, "((1 2 3) 4 (5 6 .))"},
      {7, "((1 2 3) 4 (5 6 7))"},
      {10, "((1 2 3) 4 ((5 6 7) 8 (9 10 .)))"},
  };
  for (const auto& row : rows) {
    auto at = [](std::size_t i) { return static_cast<int>(i) + 1; };
    EXPECT_EQ(testing::shape(detail::ascending_forking<set>(0, row.keys, at, detail::fork_budget::for_keys(row.keys))),
              row.shape)
        << row.keys << " keys";
  }
}

class ParallelPartition : public ::testing::TestWithParam<int> {};

TEST_P(ParallelPartition, TreesAreTheSequentialOnesAndThePredicateIsAskedOncePerKey) {
  std::mt19937 random(11);
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2047}, std::size_t{2048}, std::size_t{30000},
                              std::size_t{100000}}) {
    set t;
    for (std::size_t i = 0; i < n; ++i) t = add(static_cast<int>(random() % (4 * n + 1)), std::move(t));
    // Unbalanced too: the same keys as a chain.
    set chain;
    for (auto k = t.rbegin(); k != t.rend(); ++k) chain = node(set{}, *k, std::move(chain));
    const int limit = static_cast<int>(4 * n + 1);
    std::vector<int> present(static_cast<std::size_t>(limit), 0);
    for (int k : t) present[static_cast<std::size_t>(k)] = 1;
    for (const set* given : {&t, &chain}) {
      // Keep about a third, scattered.
      const auto keep = [](int k) { return k % 3 == 1; };
      const auto sequential = partition(keep, *given);
      on_workers(GetParam(), [&] {
        auto asked = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(limit));
        auto [par_yes, par_no] = partition(
            execution::par,
            [&](int k) {
              asked[static_cast<std::size_t>(k)].fetch_add(1, std::memory_order_relaxed);
              return keep(k);
            },
            *given);
        EXPECT_TRUE(same_records(sequential.first, par_yes)) << n;
        EXPECT_TRUE(same_records(sequential.second, par_no)) << n;
        for (int k = 0; k < limit; ++k) {
          ASSERT_EQ(asked[static_cast<std::size_t>(k)].load(), present[static_cast<std::size_t>(k)]) << "key " << k;
        }
      });
    }
  }
}

TEST_P(ParallelPartition, AllKeysOnOneSideMakeNewTrees) {
  set t;
  for (int k = 0; k < 20000; ++k) t = add(k * 7 % 20000, std::move(t));
  on_workers(GetParam(), [&] {
    auto [all, none] = partition(
        execution::par, [](int) { return true; }, t);
    EXPECT_NE(all.get(), t.get());
    EXPECT_TRUE(same_records(partition([](int) { return true; }, t).first, all));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(testing::verify(all).fault, "");
  });
}

TEST_P(ParallelPartition, AFailingPredicateEndsThePartition) {
  set t;
  for (int k = 0; k < 50000; ++k) t = add(k, std::move(t));
  on_workers(GetParam(), [&] {
    EXPECT_THROW((void)partition(
                     execution::par,
                     [](int k) {
                       if (k == 31337) throw std::runtime_error("no");
                       return k % 2 == 0;
                     },
                     t),
                 std::runtime_error);
  });
  EXPECT_EQ(t.size(), 50000u);
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelPartition, ::testing::ValuesIn(testing::worker_counts()),
                         testing::workers_name);

}  // namespace
}  // namespace joinery::parallel_partition_test
