// The parallel forms on augmented sets and maps: each result is the
// sequential one record for record (shape, elements, what the scheme
// keeps), and every record keeps the augmented value of its subtree, on
// two workers and on all, for every balancing scheme (schemes.hpp).
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "augmented.hpp"
#include "schemes.hpp"
#include "tree/augmented_map.hpp"
#include "tree/parallel.hpp"
#include "workers.hpp"

namespace joinery::parallel_augmented_test {
namespace {

using testing::traced;

template <class Row>
class ParallelAugmentedTest : public ::testing::Test {};
TYPED_TEST_SUITE(ParallelAugmentedTest, testing::scheme_rows);

// Sizes past the parallel forms' grain, so that they fork.
std::vector<int> random_keys(std::mt19937& random, std::size_t n, int range) {
  std::vector<int> keys(n);
  for (int& k : keys) k = static_cast<int>(random() % static_cast<unsigned>(range));
  return keys;
}

TYPED_TEST(ParallelAugmentedTest, EveryFormGivesTheSequentialRecordsAndValues) {
  using Row = TypeParam;
  using aug_set = augmented_set<int, traced, std::compare_three_way, pooled, typename Row::balance>;
  using aug_map = augmented_map<int, int, traced, std::compare_three_way, pooled, typename Row::balance>;
  std::mt19937 random(5);
  const std::vector<int> xs = random_keys(random, 40000, 200000);
  const std::vector<int> ys = random_keys(random, 25000, 200000);
  const aug_set a(xs.begin(), xs.end());
  const aug_set b(ys.begin(), ys.end());
  std::vector<std::pair<int, int>> entries;
  for (const int k : ys) entries.emplace_back(k, k % 1000);
  const aug_map m(entries.begin(), entries.end());
  const auto same = [](const auto& sequential, const auto& parallel) {
    ASSERT_EQ(testing::same_records<Row>(sequential, parallel), "");
    ASSERT_EQ(testing::verify_augmented(parallel), "");
  };
  for (const int workers : {2, 0}) {
    SCOPED_TRACE(workers);
    testing::on_workers(workers, [&] {
      same(union_(a, b), union_(execution::par, a, b));
      same(inter(a, b), inter(execution::par, a, b));
      same(diff(a, b), diff(execution::par, a, b));
      same(add_many(ys, a), add_many(execution::par, ys, a));
      same(remove_many(ys, a), remove_many(execution::par, ys, a));
      const auto odd = [](int k) { return k % 2 != 0; };
      const auto [yes, no] = partition(odd, a);
      const auto [par_yes, par_no] = partition(execution::par, odd, a);
      same(yes, par_yes);
      same(no, par_no);
      same(a, build<aug_set>(execution::par, xs));
      same(m.entries(), build<aug_map>(execution::par, entries).entries());
      const auto f = [](int x, int y) { return (x + 2 * y) % 1000; };
      const aug_map other = map_values([](int v) { return (v * 7) % 1000; }, m.drop(5000));
      same(union_with(f, m, other).entries(), union_with(execution::par, f, m, other).entries());
    });
  }
}

}  // namespace
}  // namespace joinery::parallel_augmented_test
