// Every way of building a set from keys makes the same records: the
// sequential build from a range it can read twice (the keys copied straight
// into their records), from one it reads once (the keys gathered first),
// from keys in any order (sorted first), and the parallel build on 1, 2, 4
// and all workers. Each gives the balanced tree whose every node has half
// of its keys, rounded down, on its left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <forward_list>
#include <iterator>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sanitized.hpp"
#include "shape.hpp"
#include "tree/parallel.hpp"
#include "workers.hpp"

namespace joinery::parallel_build_test {
namespace {

using testing::on_workers;

using int_tree = tree<int>;

// Where `t` differs from the balanced tree of keys[lo, lo + n), or "".
// Walked with a stack of its own.
std::string unlike_balanced(const int_tree& t, const std::vector<int>& keys) {
  struct part {
    const int_tree* t;
    std::size_t lo;
    std::size_t n;
  };
  std::vector<part> pending{{&t, 0, keys.size()}};
  while (!pending.empty()) {
    const part p = pending.back();
    pending.pop_back();
    const int_tree& at = *p.t;
    if (p.n == 0) {
      if (at) return "a record where none belongs, key " + std::to_string(at->key);
      continue;
    }
    if (!at) return "no record for " + std::to_string(p.n) + " keys from " + std::to_string(keys[p.lo]);
    const std::size_t half = p.n / 2;
    if (at->key != keys[p.lo + half]) return "key " + std::to_string(at->key) + " at the root of its part";
    if (at.size() != p.n) return "size " + std::to_string(at.size()) + " at key " + std::to_string(at->key);
    pending.push_back({&at->left, p.lo, half});
    pending.push_back({&at->right, p.lo + half + 1, p.n - half - 1});
  }
  return testing::verify(t).fault;
}

// Each source of keys, from the ascending keys given.
struct source {
  const char* name;
  int_tree (*build)(const std::vector<int>& ascending);
};
const source sources[] = {
    {"vector", [](const std::vector<int>& k) { return int_tree(k.begin(), k.end()); }},
    {"list",
     [](const std::vector<int>& k) {
       const std::list<int> keys(k.begin(), k.end());
       return int_tree(keys.begin(), keys.end());
     }},
    {"forward_list",
     [](const std::vector<int>& k) {
       const std::forward_list<int> keys(k.begin(), k.end());
       return int_tree(keys.begin(), keys.end());
     }},
    {"input stream",
     [](const std::vector<int>& k) {
       std::stringstream text;
       for (int key : k) text << key << ' ';
       return int_tree(std::istream_iterator<int>(text), std::istream_iterator<int>());
     }},
    {"reversed, repeated",
     [](const std::vector<int>& k) {
       std::vector<int> keys(k.rbegin(), k.rend());
       keys.insert(keys.end(), k.begin(), k.end());
       return int_tree(keys.begin(), keys.end());
     }},
    {"shuffled",
     [](const std::vector<int>& k) {
       std::vector<int> keys = k;
       std::shuffle(keys.begin(), keys.end(), std::mt19937(static_cast<unsigned>(k.size())));
       return int_tree(keys.begin(), keys.end());
     }},
    {"parallel, 1 worker",
     [](const std::vector<int>& k) {
       int_tree t;
       on_workers(1, [&] { t = build<int_tree>(execution::par, k); });
       return t;
     }},
    {"parallel, 2 workers",
     [](const std::vector<int>& k) {
       int_tree t;
       on_workers(2, [&] { t = build<int_tree>(execution::par, k); });
       return t;
     }},
    {"parallel, 4 workers",
     [](const std::vector<int>& k) {
       int_tree t;
       on_workers(4, [&] { t = build<int_tree>(execution::par, k); });
       return t;
     }},
    {"parallel, all workers, shuffled",
     [](const std::vector<int>& k) {
       std::vector<int> keys = k;
       std::shuffle(keys.begin(), keys.end(), std::mt19937(static_cast<unsigned>(k.size())));
       int_tree t;
       on_workers(0, [&] { t = build<int_tree>(execution::par, keys); });
       return t;
     }},
};

TEST(ParallelBuild, EverySourceGivesTheBalancedTree) {
  // Every count up to past the grain of forking; under a sanitizer every
  // count up to 300 and every seventh above, with those about the grain.
  std::vector<std::size_t> counts;
  for (std::size_t n = 0; n <= 2100; ++n) {
    if (!testing::sanitized || n <= 300 || n % 7 == 0 || (n >= 2046 && n <= 2050)) counts.push_back(n);
  }
  for (std::size_t n : {4095u, 4096u, 4097u, 10000u, 100000u}) counts.push_back(n);
  for (const std::size_t n : counts) {
    std::vector<int> ascending(n);
    for (std::size_t i = 0; i < n; ++i) ascending[i] = static_cast<int>(3 * i) - 1000;
    for (const source& s : sources) {
      const std::string fault = unlike_balanced(s.build(ascending), ascending);
      ASSERT_EQ(fault, "") << s.name << ", " << n << " keys";
    }
  }
}

}  // namespace
}  // namespace joinery::parallel_build_test
