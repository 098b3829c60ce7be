// The transient set: random updates checked against std::set, for every
// balancing scheme, with persistent trees taken from it and given to it
// along the way (each checked unchanged at the end, record for record);
// and every update made with its n-th allocation, key copy or comparison
// failing, after which the transient must be as it was, and nothing leak.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "counted_storage.hpp"
#include "shape.hpp"
#include "tree/red_black/red_black.hpp"
#include "tree/treap/treap.hpp"
#include "tree/tree.hpp"
#include "tree/weight_balanced/weight_balanced.hpp"

namespace joinery::faults {

// A key whose copies can be made to fail.
struct fragile {
  int value = 0;
  static inline long copies_left = -1;
  fragile() = default;
  explicit fragile(int v) : value(v) {}
  fragile(const fragile& other) : value(other.value) {
    if (copies_left == 0) throw std::runtime_error("copy");
    if (copies_left > 0) --copies_left;
  }
  fragile(fragile&&) noexcept = default;
  fragile& operator=(const fragile&) = default;
  fragile& operator=(fragile&&) noexcept = default;
  friend auto operator<=>(const fragile& a, const fragile& b) { return a.value <=> b.value; }
  friend bool operator==(const fragile& a, const fragile& b) { return a.value == b.value; }
};

inline std::string text_of(const fragile& k) { return std::to_string(k.value); }

// A comparison that can be made to fail.
struct failing_order {
  static inline long comparisons_left = -1;
  std::strong_ordering operator()(const fragile& a, const fragile& b) const {
    if (comparisons_left == 0) throw std::runtime_error("compare");
    if (comparisons_left > 0) --comparisons_left;
    return a <=> b;
  }
};

}  // namespace joinery::faults

// Treaps hash their keys.
template <>
struct std::hash<joinery::faults::fragile> {
  std::size_t operator()(const joinery::faults::fragile& k) const noexcept { return std::hash<int>{}(k.value); }
};

namespace joinery {
namespace {

using faults::failing_order;
using faults::fragile;

std::string text_of(int k) { return std::to_string(k); }

// Each record's key, size and children, top down: two trees give the same
// list exactly when they have the same shape and sizes.
template <class Tree>
std::vector<std::string> records_of(const Tree& t) {
  std::vector<std::string> out;
  std::vector<const Tree*> pending{&t};
  while (!pending.empty()) {
    const Tree* at = pending.back();
    pending.pop_back();
    if (!*at) {
      out.emplace_back(".");
      continue;
    }
    out.push_back(text_of((*at)->key) + "/" + std::to_string((*at)->size));
    pending.push_back(&(*at)->right);
    pending.push_back(&(*at)->left);
  }
  return out;
}

// Order and sizes for any scheme, and AVL heights and balance for AVL
// trees; the number of keys.
template <class Tree>
std::string fault_of(const Tree& t) {
  std::vector<const Tree*> pending{&t};
  const typename Tree::key_type* previous = nullptr;
  for (const auto& k : t) {
    if (previous != nullptr && !(*previous < k)) return "keys out of order at " + text_of(k);
    previous = &k;
  }
  while (!pending.empty()) {
    const Tree* at = pending.back();
    pending.pop_back();
    if (!*at) continue;
    if ((*at)->size != 1 + (*at)->left.size() + (*at)->right.size()) {
      return "size wrong at " + text_of((*at)->key);
    }
    if constexpr (detail::avl_tree<Tree>) {
      const std::ptrdiff_t hl = height((*at)->left);
      const std::ptrdiff_t hr = height((*at)->right);
      if ((*at)->height != 1 + std::max(hl, hr)) return "height wrong at " + text_of((*at)->key);
      if (hl - hr > 1 || hr - hl > 1) return "unbalanced at " + text_of((*at)->key);
    }
    pending.push_back(&(*at)->left);
    pending.push_back(&(*at)->right);
  }
  return "";
}

using schemes = ::testing::Types<avl, red_black, weight_balanced, treap>;

template <class Balance>
class TransientModel : public ::testing::Test {};
TYPED_TEST_SUITE(TransientModel, schemes);

// A persistent tree kept with what it held when taken.
template <class Tree>
struct kept_tree {
  Tree tree;
  std::vector<std::string> records;
  std::set<int> keys;
};

template <class Tree>
void check_matches(const Tree& t, const std::set<int>& keys) {
  ASSERT_EQ(fault_of(t), "");
  ASSERT_EQ(elements(t), std::vector<int>(keys.begin(), keys.end()));
}

// Two transients and a few persistent trees: updates land on records that
// the transients own, that they share with each other (a transient
// copied) and that persistent trees share (taken from a transient, or
// given to one, handed over or as it is).
TYPED_TEST(TransientModel, MatchesStdSetAndLeavesPersistentTreesAsTheyWere) {
  using set = tree<int, std::compare_three_way, pooled, TypeParam>;
  using transient = typename set::transient;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    const int range = seed % 2 == 0 ? 60 : 2000;
    const auto key = [&] { return std::uniform_int_distribution<int>(0, range)(random); };
    transient live[2];
    std::set<int> model[2];
    std::vector<kept_tree<set>> kept;
    for (int step = 0; step < 4000 && !::testing::Test::HasFailure(); ++step) {
      const std::size_t which = std::uniform_int_distribution<std::size_t>(0, 1)(random);
      transient& t = live[which];
      std::set<int>& m = model[which];
      const int k = key();
      switch (std::uniform_int_distribution<int>(0, 99)(random)) {
        case 0:
          kept.push_back({t.persistent(), {}, m});
          kept.back().records = records_of(kept.back().tree);
          break;
        case 1:
          if (!kept.empty()) {
            const std::size_t i = std::uniform_int_distribution<std::size_t>(0, kept.size() - 1)(random);
            t = transient(kept[i].tree);
            m = kept[i].keys;
          }
          break;
        case 2: {
          // A tree that nothing else holds, handed over.
          set given;
          std::set<int> keys;
          for (int i = 0; i < 50; ++i) {
            const int g = key();
            given = add(g, std::move(given));
            keys.insert(g);
          }
          t = transient(std::move(given));
          m = keys;
          break;
        }
        case 3:
          live[1 - which] = t;
          model[1 - which] = m;
          break;
        case 4:
          if (step % 7 == 0) {
            t.clear();
            m.clear();
          }
          break;
        default:
          if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
            ASSERT_EQ(t.insert(k), m.insert(k).second) << "insert " << k;
          } else {
            const int present = m.empty() ? k : *m.lower_bound(std::min(k, *m.rbegin()));
            const int gone = std::uniform_int_distribution<int>(0, 2)(random) == 0 ? k : present;
            ASSERT_EQ(t.erase(gone), m.erase(gone)) << "erase " << gone;
          }
      }
      ASSERT_EQ(t.size(), m.size());
      if (step % 97 == 0) check_matches(t.persistent(), m);
    }
    for (std::size_t i = 0; i < 2; ++i) check_matches(live[i].persistent(), model[i]);
    for (const auto& k : kept) {
      check_matches(k.tree, k.keys);
      EXPECT_EQ(records_of(k.tree), k.records);
    }
  }
}

// Removing every key, in an order of its own, from a tree built by
// insertions, and inserting them back: every path and rotation of the
// removal, into the empty tree and out again.
TYPED_TEST(TransientModel, EmptiesAndRefills) {
  using set = tree<int, std::compare_three_way, pooled, TypeParam>;
  std::vector<int> keys(3000);
  for (int i = 0; i < 3000; ++i) keys[static_cast<std::size_t>(i)] = i;
  std::mt19937 random(7);
  std::shuffle(keys.begin(), keys.end(), random);
  typename set::transient t;
  for (int k : keys) ASSERT_TRUE(t.insert(k));
  const set full = t.persistent();
  std::shuffle(keys.begin(), keys.end(), random);
  std::set<int> model(keys.begin(), keys.end());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(t.erase(keys[i]), 1u);
    model.erase(keys[i]);
    if (i % 211 == 0) check_matches(t.persistent(), model);
  }
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.persistent().get(), nullptr);
  check_matches(full, std::set<int>(keys.begin(), keys.end()));
}

TEST(Transient, GivesItsTreeInConstantTimeAndChangesNothingItNeedNot) {
  const tree<int> start{1, 2, 3, 4, 5, 6, 7};
  tree<int>::transient t(start);
  EXPECT_EQ(t.persistent().get(), start.get());
  EXPECT_FALSE(t.insert(4));
  EXPECT_EQ(t.erase(9), 0u);
  EXPECT_EQ(t.persistent().get(), start.get());
  EXPECT_TRUE(t.insert(8));
  EXPECT_NE(t.persistent().get(), start.get());
  EXPECT_EQ(elements(start), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(elements(t.persistent()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  const tree<int> given = std::move(t).persistent();
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(given.size(), 8u);
  EXPECT_EQ(given.rank(8), 7u);
}

// Updates in place into a tree handed over reuse its records: an insertion
// takes one record and a removal frees one.
TEST(Transient, ChangesOwnRecordsInPlace) {
  using records = testing::counted_storage<struct in_place_records>;
  using set = tree<int, std::compare_three_way, records>;
  set::transient t;
  for (int k = 0; k < 1000; ++k) ASSERT_TRUE(t.insert(k * 7 % 1000));
  EXPECT_EQ(records::live, 1000);
  records::allocations_left = 0;  // any allocation now fails
  for (int k = 0; k < 1000; k += 3) ASSERT_EQ(t.erase(k), 1u);
  records::allocations_left = 1;
  ASSERT_TRUE(t.insert(3));
  records::allocations_left = -1;
  EXPECT_EQ(static_cast<std::size_t>(records::live), t.size());
  t.clear();
  EXPECT_EQ(records::live, 0);
}

template <class Balance>
class TransientFaults : public ::testing::Test {};
TYPED_TEST_SUITE(TransientFaults, schemes);

// Every update, on a transient that owns its records, one that shares them
// all with a persistent tree and one that shares part of them, with its
// n-th allocation, key copy or comparison failing, for every n until it
// succeeds: after each failure the transient holds the keys and records it
// held, the persistent tree too, and once all is dropped no record lives.
TYPED_TEST(TransientFaults, LeaveTheTransientAsItWas) {
  using records = testing::counted_storage<TypeParam>;
  using set = tree<fragile, failing_order, records, TypeParam>;
  using transient = typename set::transient;
  const auto start = [](int sharing) {
    transient t;
    for (int i = 0; i < 200; ++i) (void)t.insert(fragile(i * 37 % 400));
    set other;
    if (sharing == 1) other = t.persistent();
    if (sharing == 2) other = t.persistent()->left;
    return std::pair<transient, set>(std::move(t), std::move(other));
  };
  struct update {
    const char* name;
    int key;
    bool insert;
  };
  for (const update u :
       {update{"insert", 201, true}, update{"insert at an end", 1000, true}, update{"erase a leaf", 399, false},
        update{"erase with two subtrees", 148, false}, update{"erase the root's key", -1, false}}) {
    for (int sharing = 0; sharing < 3; ++sharing) {
      for (int fault = 0; fault < 3; ++fault) {
        bool succeeded = false;
        for (long n = 0; n < 5000 && !succeeded; ++n) {
          {
            auto [t, other] = start(sharing);
            const int key = u.key >= 0 ? u.key : t.persistent()->key.value;
            const std::vector<std::string> before = records_of(t.persistent());
            const std::vector<std::string> other_before = records_of(other);
            const fragile k(key);
            (fault == 0   ? records::allocations_left
             : fault == 1 ? fragile::copies_left
                          : failing_order::comparisons_left) = n;
            try {
              if (u.insert) {
                (void)t.insert(k);
              } else {
                (void)t.erase(k);
              }
              succeeded = true;
            } catch (const std::exception&) {
            }
            records::allocations_left = fragile::copies_left = failing_order::comparisons_left = -1;
            if (!succeeded) {
              ASSERT_EQ(records_of(t.persistent()), before) << u.name << ", sharing " << sharing << ", fault " << n;
            }
            ASSERT_EQ(records_of(other), other_before) << u.name;
            ASSERT_EQ(fault_of(t.persistent()), "") << u.name;
          }
          ASSERT_EQ(records::live, 0) << u.name << ", sharing " << sharing << ", fault " << n;
        }
        EXPECT_TRUE(succeeded) << u.name;
      }
    }
  }
}

}  // namespace
}  // namespace joinery
