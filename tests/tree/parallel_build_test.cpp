// Every way of building a set from keys makes the same records: the
// sequential build from a range it can read twice (the keys copied straight
// into their records), from one it reads once (the keys gathered first),
// from keys in any order (sorted first), and the parallel build on 1, 2, 4
// and all workers. Each gives the balanced tree whose every node has half
// of its keys, rounded down, on its left, keeps the first given of
// equivalent keys, and leaves nothing behind when a copy fails on a worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <forward_list>
#include <functional>
#include <iterator>
#include <list>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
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

// Keys in any order, with many repeats: every way of building keeps, of
// equivalent keys, the first given, and makes the balanced tree of the
// kept keys. Keys carry the place they were given at, and are bytes (an
// int), own memory (a string, moved as the sort goes), or have no move but
// a copy that may throw, so that the sort copies them.
struct given_int {
  int key;
  int place;
};
struct given_string {
  std::string key;
  int place;
};
struct given_copied {
  int key;
  int place;
  given_copied(int k, int p) : key(k), place(p) {}
  given_copied(const given_copied& other) : key(other.key), place(other.place) {}
  given_copied& operator=(const given_copied& other) = default;
};
struct by_key_alone {
  bool operator()(const given_int& a, const given_int& b) const { return a.key < b.key; }
  bool operator()(const given_string& a, const given_string& b) const { return a.key < b.key; }
  bool operator()(const given_copied& a, const given_copied& b) const { return a.key < b.key; }
};
int key_of(const given_int& k) { return k.key; }
int key_of(const given_string& k) { return std::stoi(k.key); }
int key_of(const given_copied& k) { return k.key; }

// Where `t` differs from the balanced tree of `expected`'s (key, place)
// pairs in order, or "".
template <class Tree>
std::string unlike_kept(const Tree& t, const std::vector<std::pair<int, int>>& expected) {
  std::vector<std::pair<int, int>> seen;
  for (const auto& k : t) seen.emplace_back(key_of(k), k.place);
  if (seen != expected) return "other keys, or other copies of them";
  std::vector<const Tree*> pending{&t};
  while (!pending.empty()) {
    const Tree& at = *pending.back();
    pending.pop_back();
    if (!at) continue;
    if (at->left.size() != at.size() / 2) return "a node without half of its keys on its left";
    pending.push_back(&at->left);
    pending.push_back(&at->right);
  }
  return "";
}

template <class Key>
void check_first_of_equivalents_kept(Key (*make)(int key, int place)) {
  using keys_tree = tree<Key, by_key_alone>;
  std::mt19937 random(9);
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{15}, std::size_t{16},
                              std::size_t{17}, std::size_t{33}, std::size_t{100}, std::size_t{2047}, std::size_t{2049},
                              std::size_t{5000}, testing::unless_sanitized<std::size_t>(40000, 5001)}) {
    std::vector<Key> keys;
    const auto spread = static_cast<unsigned>(n / 3 + 1);
    for (std::size_t i = 0; i < n; ++i) keys.push_back(make(static_cast<int>(random() % spread), static_cast<int>(i)));
    std::vector<std::pair<int, int>> expected;
    for (const Key& k : keys) expected.emplace_back(key_of(k), k.place);
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    expected.erase(std::unique(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first == b.first; }),
                   expected.end());
    const std::list<Key> listed(keys.begin(), keys.end());
    EXPECT_EQ(unlike_kept(keys_tree(keys.begin(), keys.end()), expected), "") << "vector, " << n;
    EXPECT_EQ(unlike_kept(keys_tree(listed.begin(), listed.end()), expected), "") << "list, " << n;
    for (const int workers : testing::worker_counts()) {
      on_workers(workers, [&] {
        EXPECT_EQ(unlike_kept(build<keys_tree>(execution::par, keys), expected), "")
            << "parallel, vector, " << workers << " workers, " << n;
        EXPECT_EQ(unlike_kept(build<keys_tree>(execution::par, listed), expected), "")
            << "parallel, list, " << workers << " workers, " << n;
      });
    }
  }
}

TEST(ParallelBuild, EverySourceKeepsTheFirstOfEquivalentKeys) {
  check_first_of_equivalents_kept<given_int>([](int k, int p) { return given_int{k, p}; });
  // Six digits, so that the strings' order is the numbers'.
  check_first_of_equivalents_kept<given_string>([](int k, int p) {
    const std::string digits = std::to_string(k);
    return given_string{std::string(6 - digits.size(), '0') + digits, p};
  });
  check_first_of_equivalents_kept<given_copied>([](int k, int p) { return given_copied(k, p); });
}

// A key whose copy fails from a given copy on, counting the copies alive;
// copies may be made on several workers at once. A movable one moves
// without fail, and so is sorted by value; the other has a copy alone, and
// is sorted by pointers to it.
template <bool Movable>
struct fragile {
  static inline std::atomic<int> alive = 0;
  static inline std::atomic<int> copies_left = -1;  // copies until one fails; -1: none fails
  int key;
  explicit fragile(int k) : key(k) { ++alive; }
  fragile(const fragile& other) : key(other.key) {
    int left = copies_left.load();
    while (left > 0 && !copies_left.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) throw std::runtime_error("copy refused");
    ++alive;
  }
  fragile(fragile&& other) noexcept requires Movable : key(other.key) { ++alive; }
  fragile& operator=(const fragile&) = default;
  fragile& operator=(fragile&&) noexcept requires Movable = default;
  ~fragile() { --alive; }
  friend auto operator<=>(const fragile&, const fragile&) = default;
};

// Keys in any order are copied as they are gathered (from a range read
// once, or on the workers block by block from a vector, for keys sorted by
// value) and into their records (where they are not moved there). A copy
// that fails anywhere leaves no record and no key behind, on one worker or
// on several.
template <bool Movable>
void check_failed_copies() {
  using key = fragile<Movable>;
  constexpr int n = 5000;
  std::vector<key> keys;
  for (int k = 0; k < n; ++k) keys.emplace_back((k * 7919) % n);
  const std::list<key> listed(keys.begin(), keys.end());
  struct copying_build {
    const char* name;
    int copies;
    std::function<void()> build;
  };
  const copying_build builds[] = {
      {"parallel, vector", n, [&] { (void)build<tree<key>>(execution::par, keys); }},
      {"parallel, list", Movable ? n : 2 * n, [&] { (void)build<tree<key>>(execution::par, listed); }},
      {"list", Movable ? n : 2 * n, [&] { (void)tree<key>(listed.begin(), listed.end()); }},
  };
  const int before = key::alive;
  for (const int workers : {1, 4}) {
    for (const copying_build& s : builds) {
      for (const int failing : {0, 1, 2047, 2048, n - 1, n, n + 2500, 2 * n - 1}) {
        if (failing >= s.copies) continue;
        on_workers(workers, [&] {
          key::copies_left = failing;
          EXPECT_THROW(s.build(), std::runtime_error) << s.name << ", failing at copy " << failing;
          key::copies_left = -1;
        });
        EXPECT_EQ(key::alive, before) << s.name << ", " << workers << " workers, failing at copy " << failing;
      }
    }
  }
  on_workers(4, [&] { EXPECT_EQ(build<tree<key>>(execution::par, keys).size(), keys.size()); });
}

TEST(ParallelBuild, AFailedCopyOfUnsortedKeysLeavesNothingBehind) {
  check_failed_copies<true>();
  check_failed_copies<false>();
}

}  // namespace
}  // namespace joinery::parallel_build_test
