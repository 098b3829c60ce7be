// The parallel set algebra against the sequential: on random sets of many
// sizes, balanced or made out of balance with `node`, and on 1, 2, 4 and all
// workers, each parallel result is the sequential one record for record
// (shape, what its scheme keeps, sizes, which input's copy of a key, the
// very input records where the sequential result shares them), and holds
// the keys that std::set's algorithms give; for every balancing scheme
// (schemes.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sanitized.hpp"
#include "schemes.hpp"
#include "shape.hpp"
#include "tree/parallel.hpp"
#include "workers.hpp"

namespace joinery::parallel_algebra_test {
namespace {

using testing::on_workers;

// A key that remembers which input it came from; only `key` is compared.
struct tagged {
  int key;
  int origin;
};
struct by_key_only {
  std::weak_ordering operator()(const tagged& a, const tagged& b) const { return a.key <=> b.key; }
};
template <class Row>
using tagged_set = tree<tagged, by_key_only, pooled, typename Row::balance>;
using tset = tagged_set<testing::avl_row>;

}  // namespace
}  // namespace joinery::parallel_algebra_test

// A treap's priorities are hashes of its keys: of `key` alone, which is all
// that is compared.
template <>
struct std::hash<joinery::parallel_algebra_test::tagged> {
  std::size_t operator()(const joinery::parallel_algebra_test::tagged& k) const noexcept {
    return std::hash<int>{}(k.key);
  }
};

namespace joinery::parallel_algebra_test {
namespace {

// The records of the inputs, which a result may share.
template <class Tree>
void collect_records(const Tree& t, std::unordered_set<const void*>& records) {
  std::vector<const typename Tree::record*> pending;
  if (t) pending.push_back(t.get());
  while (!pending.empty()) {
    const auto* at = pending.back();
    pending.pop_back();
    if (!records.insert(at).second) continue;
    if (at->left) pending.push_back(at->left.get());
    if (at->right) pending.push_back(at->right.get());
  }
}

// Where `parallel` differs from `sequential`, or "" when it is the same
// record for record: a record that `sequential` shares with an input must
// be that very record in `parallel` too, and every other one a new record
// keeping the same (a height, a colour...), of the same size, key and
// origin. Walked with a stack of its own, so results as deep as a chain are
// compared.
template <class Row = testing::avl_row, class Tree>
std::string difference(const Tree& sequential, const Tree& parallel, const std::unordered_set<const void*>& inputs) {
  using record = typename Tree::record;
  std::vector<std::pair<const record*, const record*>> pending{{sequential.get(), parallel.get()}};
  while (!pending.empty()) {
    auto [s, p] = pending.back();
    pending.pop_back();
    if (s == nullptr || p == nullptr) {
      if (s != p) return "one is empty where the other is not";
      continue;
    }
    if (inputs.count(s) != 0) {
      if (s != p) return "an input record shared by one only, at " + testing::key_text(s->key.key);
      continue;
    }
    if (s == p) return "the same new record in both";
    if (Row::kept(*s) != Row::kept(*p) || s->size != p->size)
      return "what the records keep, or their sizes, differ at " + testing::key_text(s->key.key);
    if (s->key.key != p->key.key || s->key.origin != p->key.origin) return "keys or their copies differ";
    pending.emplace_back(s->left.get(), p->left.get());
    pending.emplace_back(s->right.get(), p->right.get());
  }
  return "";
}

template <class Tree>
std::vector<int> keys_of(const Tree& t) {
  std::vector<int> keys;
  for (const tagged& k : t) keys.push_back(k.key);
  return keys;
}

// A random set of about `n` keys below `range`, from `origin`, in one of
// three shapes.
enum class shape_kind { inserted, random_bst, chain };

template <class Tree = tset>
Tree chain_of(const std::vector<int>& ascending, int origin) {
  Tree t;
  for (auto k = ascending.rbegin(); k != ascending.rend(); ++k) t = node(Tree{}, tagged{*k, origin}, std::move(t));
  return t;
}

// A tree of the ascending keys [lo, hi) with random roots: unbalanced, as
// deep as a random search tree.
template <class Tree>
Tree random_bst(const std::vector<int>& ascending, std::size_t lo, std::size_t hi, int origin, std::mt19937& random) {
  if (lo == hi) return {};
  const std::size_t at = lo + random() % (hi - lo);
  Tree left = random_bst<Tree>(ascending, lo, at, origin, random);
  Tree right = random_bst<Tree>(ascending, at + 1, hi, origin, random);
  return node(std::move(left), tagged{ascending[at], origin}, std::move(right));
}

template <class Tree = tset>
Tree random_set(std::size_t n, int range, int origin, shape_kind kind, std::mt19937& random) {
  std::vector<int> drawn(n);
  for (int& k : drawn) k = static_cast<int>(random() % static_cast<unsigned>(range));
  std::set<int> distinct(drawn.begin(), drawn.end());
  std::vector<int> ascending(distinct.begin(), distinct.end());
  switch (kind) {
    case shape_kind::inserted: {
      Tree t;
      for (int k : drawn) t = add(tagged{k, origin}, std::move(t));
      return t;
    }
    case shape_kind::random_bst:
      return random_bst<Tree>(ascending, 0, ascending.size(), origin, random);
    case shape_kind::chain:
      return chain_of<Tree>(ascending, origin);
  }
  return {};
}

struct sizes {
  std::size_t first;
  std::size_t second;
  int range;
  shape_kind first_kind;
  shape_kind second_kind;
};

class ParallelAlgebra : public ::testing::TestWithParam<int> {};

using key_list = std::vector<int>;

// Each operation in both forms, and its model on sorted keys.
template <class Tree>
struct operation {
  const char* name;
  Tree (*sequential)(const Tree&, const Tree&);
  Tree (*parallel)(const Tree&, const Tree&);
  key_list (*model)(const key_list&, const key_list&);
};
template <class Tree>
const operation<Tree> operations[] = {
    {"union", [](const Tree& x, const Tree& y) { return union_(x, y); },
     [](const Tree& x, const Tree& y) { return union_(execution::par, x, y); },
     [](const key_list& x, const key_list& y) {
       key_list out;
       std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(out));
       return out;
     }},
    {"intersection", [](const Tree& x, const Tree& y) { return inter(x, y); },
     [](const Tree& x, const Tree& y) { return inter(execution::par, x, y); },
     [](const key_list& x, const key_list& y) {
       key_list out;
       std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(out));
       return out;
     }},
    {"difference", [](const Tree& x, const Tree& y) { return diff(x, y); },
     [](const Tree& x, const Tree& y) { return diff(execution::par, x, y); },
     [](const key_list& x, const key_list& y) {
       key_list out;
       std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(out));
       return out;
     }},
};

// Pairs of sizes that fork at every level, at some, and not at all, with
// either side the larger, overlapping much or little.
const sizes cases[] = {
    {0, 0, 10, shape_kind::inserted, shape_kind::inserted},
    {0, 5000, 10000, shape_kind::inserted, shape_kind::inserted},
    {5000, 0, 10000, shape_kind::inserted, shape_kind::inserted},
    {1, 20000, 40000, shape_kind::inserted, shape_kind::inserted},
    {100, 100, 300, shape_kind::inserted, shape_kind::inserted},
    {3000, 3000, 6000, shape_kind::inserted, shape_kind::inserted},
    {20000, 20000, 30000, shape_kind::inserted, shape_kind::inserted},
    {20000, 20000, 1000000, shape_kind::inserted, shape_kind::inserted},
    {50000, 500, 100000, shape_kind::inserted, shape_kind::inserted},
    {500, 50000, 100000, shape_kind::inserted, shape_kind::inserted},
    {100000, 100000, 150000, shape_kind::inserted, shape_kind::inserted},
    {20000, 20000, 40000, shape_kind::random_bst, shape_kind::inserted},
    {20000, 20000, 40000, shape_kind::inserted, shape_kind::random_bst},
    {20000, 20000, 40000, shape_kind::random_bst, shape_kind::random_bst},
    {300, 6000, 12000, shape_kind::inserted, shape_kind::chain},
    {6000, 100, 12000, shape_kind::chain, shape_kind::inserted},
};

template <class Row>
void expect_parallel_results_are_sequential(int workers) {
  SCOPED_TRACE(Row::name);
  using Tree = tagged_set<Row>;
  std::mt19937 random(static_cast<unsigned>(workers) + 7u);
  for (const sizes& c : cases) {
    // Under a sanitizer the largest pair, whose forks the others reach too,
    // is left out.
    if (testing::sanitized && c.first + c.second > 100'000) continue;
    const Tree a = random_set<Tree>(c.first, c.range, 1, c.first_kind, random);
    const Tree b = random_set<Tree>(c.second, c.range, 2, c.second_kind, random);
    std::unordered_set<const void*> inputs;
    collect_records(a, inputs);
    collect_records(b, inputs);
    const std::vector<int> ka = keys_of(a);
    const std::vector<int> kb = keys_of(b);
    const std::string row = std::to_string(c.first) + " and " + std::to_string(c.second);

    for (const operation<Tree>& op : operations<Tree>) {
      const std::vector<int> expected = op.model(ka, kb);
      on_workers(workers, [&] {
        const Tree sequential = op.sequential(a, b);
        const Tree parallel = op.parallel(a, b);
        EXPECT_EQ(difference<Row>(sequential, parallel, inputs), "") << op.name << " of " << row;
        EXPECT_EQ(keys_of(parallel), expected) << op.name << " of " << row;
      });
    }
    on_workers(workers, [&] { EXPECT_EQ(subset(execution::par, a, b), subset(a, b)) << "subset of " << row; });
    // And the parallel partition, as the sequential one inserts its keys.
    on_workers(workers, [&] {
      const auto third = [](const tagged& k) { return k.key % 3 == 0; };
      const auto [yes, no] = partition(third, a);
      const auto [par_yes, par_no] = partition(execution::par, third, a);
      EXPECT_EQ(difference<Row>(yes, par_yes, inputs), "") << "partition of " << row;
      EXPECT_EQ(difference<Row>(no, par_no, inputs), "") << "partition of " << row;
    });
  }
}

TEST_P(ParallelAlgebra, ResultsAreTheSequentialOnesRecordForRecord) {
  testing::schemes::each([&]<class Row>() { expect_parallel_results_are_sequential<Row>(GetParam()); });
}

// The trees given themselves, where the sequential forms return them.
TEST_P(ParallelAlgebra, AnEmptyOperandGivesTheOtherTreeItself) {
  std::mt19937 random(3);
  const tset a = random_set(50000, 100000, 1, shape_kind::inserted, random);
  on_workers(GetParam(), [&] {
    EXPECT_EQ(union_(execution::par, a, tset{}).get(), a.get());
    EXPECT_EQ(union_(execution::par, tset{}, a).get(), a.get());
    EXPECT_EQ(diff(execution::par, a, tset{}).get(), a.get());
    EXPECT_TRUE(inter(execution::par, a, tset{}).empty());
    EXPECT_TRUE(diff(execution::par, tset{}, a).empty());
  });
}

// add_many and remove_many: the range built into a balanced tree (keys in
// any order, repeated, or ascending), then united or taken away; the first
// of repeated keys is kept, as by the sequential build.
template <class Row>
void expect_many_keys_added_and_removed_as_sequentially(int workers) {
  SCOPED_TRACE(Row::name);
  using Tree = tagged_set<Row>;
  std::mt19937 random(5);
  const Tree t = random_set<Tree>(30000, 60000, 1, shape_kind::inserted, random);
  std::unordered_set<const void*> inputs;
  collect_records(t, inputs);
  for (const std::size_t n : {std::size_t{0}, std::size_t{10}, std::size_t{5000}, std::size_t{40000}}) {
    std::vector<tagged> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = tagged{static_cast<int>(random() % 60000), static_cast<int>(i + 2)};
    std::vector<tagged> ascending = keys;
    std::stable_sort(ascending.begin(), ascending.end(), [](tagged x, tagged y) { return x.key < y.key; });
    ascending.erase(std::unique(ascending.begin(), ascending.end(), [](tagged x, tagged y) { return x.key == y.key; }),
                    ascending.end());
    for (const auto* given : {&keys, &ascending}) {
      on_workers(workers, [&] {
        EXPECT_EQ(difference<Row>(add_many(*given, t), add_many(execution::par, *given, t), inputs), "") << n;
        EXPECT_EQ(difference<Row>(remove_many(*given, t), remove_many(execution::par, *given, t), inputs), "") << n;
        const Tree built(given->begin(), given->end());
        EXPECT_EQ(difference<Row>(built, build<Tree>(execution::par, *given), inputs), "") << n;
        EXPECT_EQ(difference<Row>(built, build<Tree>(execution::seq, *given), inputs), "") << n;
      });
    }
  }
}

TEST_P(ParallelAlgebra, ManyKeysAddedAndRemovedAsSequentially) {
  testing::schemes::each([&]<class Row>() { expect_many_keys_added_and_removed_as_sequentially<Row>(GetParam()); });
}

template <class Row>
void expect_maps_united_as_sequentially(int workers) {
  SCOPED_TRACE(Row::name);
  using int_map = map<int, long, std::compare_three_way, pooled, typename Row::balance>;
  std::mt19937 random(9);
  const auto random_map = [&random](std::size_t n) {
    int_map m;
    for (std::size_t i = 0; i < n; ++i)
      m = std::move(m).insert_or_assign(static_cast<int>(random() % 80000), static_cast<long>(random()));
    return m;
  };
  const int_map a = random_map(40000);
  const int_map b = random_map(30000);
  const auto plus = [](long x, long y) { return x + y; };
  on_workers(workers, [&] {
    const int_map sequential = union_with(plus, a, b);
    const int_map parallel = union_with(execution::par, plus, a, b);
    EXPECT_EQ(testing::shape(sequential.entries()), testing::shape(parallel.entries()));
    EXPECT_TRUE(std::equal(sequential.begin(), sequential.end(), parallel.begin(), parallel.end()));
    EXPECT_EQ(union_with(execution::par, plus, a, int_map{}).entries().get(), a.entries().get());
  });
}

TEST_P(ParallelAlgebra, MapsUnitedWithCombinedValuesAsSequentially) {
  testing::schemes::each([&]<class Row>() { expect_maps_united_as_sequentially<Row>(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelAlgebra, ::testing::ValuesIn(testing::worker_counts()),
                         testing::workers_name);

// A chain of a million records made with `node` (a quarter of that under a
// sanitizer, whose frames are larger still), as either operand: the forking
// stops after a bounded number of levels and the sequential code, on its
// explicit stacks, does the rest.
TEST(ParallelAlgebra, AChainOfAMillionRecordsOverflowsNothing) {
  const std::size_t n = testing::unless_sanitized<std::size_t>(1'000'000, 250'000);
  std::vector<int> ascending(n);
  for (std::size_t i = 0; i < ascending.size(); ++i) ascending[i] = static_cast<int>(2 * i);
  const tset chain = chain_of(ascending, 1);
  // Three keys that the chain lacks, and its greatest.
  const int half = static_cast<int>(n / 2);
  tset few;
  for (int k : {1, half + 1, 2 * half - 1, 4 * half - 2}) few = add(tagged{k, 2}, std::move(few));
  EXPECT_EQ(union_(execution::par, few, chain).size(), n + 3);
  EXPECT_EQ(union_(execution::par, chain, few).size(), n + 3);
  EXPECT_EQ(inter(execution::par, few, chain).size(), 1u);
  EXPECT_EQ(diff(execution::par, few, chain).size(), 3u);
  const auto [even, odd] = partition(
      execution::par, [](const tagged& k) { return k.key % 4 == 0; }, chain);
  EXPECT_EQ(even.size(), n / 2);
  EXPECT_EQ(odd.size(), n / 2);
}

}  // namespace
}  // namespace joinery::parallel_algebra_test
