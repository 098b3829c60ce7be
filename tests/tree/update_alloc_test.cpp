// add and remove with the n-th allocation of a record failing, for every n
// until the update succeeds. Records come from a counting storage policy,
// so a leak or a double free shows in its count of live records. The
// updates cover the fused steps' paths: single- and multi-level joins,
// rotations, a removal whose merge walks the lesser half's spine into the
// records of the input, on trees handed over alone, handed over while
// another version holds part of them, and given as they are.
#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "counted_storage.hpp"
#include "tree/tree.hpp"

namespace joinery {
namespace {

using records = testing::counted_storage<struct update_records>;
using int_tree = tree<int, std::compare_three_way, records>;

// A set of 300 keys whose shape, built by pseudo-random insertions, is the
// same on every run.
int_tree scattered() {
  int_tree t;
  std::uint32_t state = 1;
  for (int i = 0; i < 300; ++i) {
    state = state * 1664525u + 1013904223u;
    t = add(static_cast<int>(state >> 20) * 2, std::move(t));
  }
  return t;
}

// The keys in order, and each record's height, so that a result is compared
// with the plain steps' shape and a part kept with what it was.
std::vector<std::int64_t> shape_of(const int_tree& t) {
  std::vector<std::int64_t> out;
  std::vector<const int_tree*> pending{&t};
  while (!pending.empty()) {
    const int_tree* at = pending.back();
    pending.pop_back();
    if (!*at) {
      out.push_back(-1);
      continue;
    }
    out.push_back((*at)->key);
    out.push_back((*at)->height);
    pending.push_back(&(*at)->right);
    pending.push_back(&(*at)->left);
  }
  return out;
}

int_tree plain(bool adding, int key, const int_tree& t) {
  auto [lesser, found, greater] = split(join_avl, t, key);
  if (adding) return found ? t : join_avl(std::move(lesser), key, std::move(greater));
  return found ? merge(join_avl, std::move(lesser), std::move(greater)) : t;
}

enum class given { alone, sharing_part, as_is };

struct failing_row {
  const char* name;
  bool adding;
  // The key, chosen from the tree.
  int (*key)(const int_tree&);
  given how;
};

void PrintTo(const failing_row& row, std::ostream* out) { *out << row.name; }

int_tree update(const failing_row& row, int key, int_tree&& t) {
  if (row.how == given::as_is) {
    const int_tree& as_is = t;
    return row.adding ? add(key, as_is) : remove(key, as_is);
  }
  return row.adding ? add(key, std::move(t)) : remove(key, std::move(t));
}

class FailingUpdates : public ::testing::TestWithParam<failing_row> {};

TEST_P(FailingUpdates, LoseNothingAndFreeEverything) {
  const failing_row& row = GetParam();
  std::vector<std::int64_t> want;
  {
    const int_tree t = scattered();
    want = shape_of(plain(row.adding, row.key(t), t));
  }
  bool succeeded = false;
  for (long n = 0; n < 10'000 && !succeeded; ++n) {
    const long blocks_before = records::live;
    {
      int_tree t = scattered();
      const int key = row.key(t);
      // Another version holds the whole tree given as it is, or a part
      // of the tree handed over.
      const int_tree kept = row.how == given::as_is ? t : row.how == given::sharing_part ? t->left->right : int_tree{};
      const std::vector<std::int64_t> kept_before = shape_of(kept);
      bool failed = false;
      std::vector<std::int64_t> got;
      records::allocations_left = n;
      try {
        got = shape_of(update(row, key, std::move(t)));
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      records::allocations_left = -1;
      EXPECT_EQ(shape_of(kept), kept_before) << "after allocation " << n;
      if (!failed) {
        EXPECT_EQ(got, want);
        succeeded = true;
      }
    }
    ASSERT_EQ(records::live, blocks_before) << "after allocation " << n;
  }
  EXPECT_TRUE(succeeded);
}

// Keys chosen from the tree so that each row takes a different way through
// the fused steps.
int least_minus_one(const int_tree& t) { return t.min() - 1; }
int greatest_plus_one(const int_tree& t) { return t.max() + 1; }
int odd_in_the_middle(const int_tree& t) { return t.nth(t.size() / 2) + 1; }
int odd_a_third_in(const int_tree& t) { return t.nth(t.size() / 3) + 1; }
int root_key(const int_tree& t) { return t->key; }
int with_left_subtree(const int_tree& t) { return t->right->key; }
// Down the tree, left and right in turn, to a record with no children.
int leaf_key(const int_tree& t) {
  const int_tree* at = &t;
  bool go_left = true;
  while ((*at)->left || (*at)->right) {
    const int_tree& preferred = go_left ? (*at)->left : (*at)->right;
    at = preferred ? &preferred : (go_left ? &(*at)->right : &(*at)->left);
    go_left = !go_left;
  }
  return (*at)->key;
}
int near_the_top(const int_tree& t) { return t.nth(t.size() - 3); }

INSTANTIATE_TEST_SUITE_P(Updates, FailingUpdates,
                         ::testing::Values(failing_row{"add_least", true, least_minus_one, given::alone},
                                           failing_row{"add_greatest", true, greatest_plus_one, given::alone},
                                           failing_row{"add_middle", true, odd_in_the_middle, given::alone},
                                           failing_row{"add_third_sharing", true, odd_a_third_in, given::sharing_part},
                                           failing_row{"add_middle_as_is", true, odd_in_the_middle, given::as_is},
                                           failing_row{"remove_root", false, root_key, given::alone},
                                           failing_row{"remove_inner", false, with_left_subtree, given::alone},
                                           failing_row{"remove_inner_sharing", false, with_left_subtree,
                                                       given::sharing_part},
                                           failing_row{"remove_leaf", false, leaf_key, given::alone},
                                           failing_row{"remove_near_top", false, near_the_top, given::sharing_part},
                                           failing_row{"remove_root_as_is", false, root_key, given::as_is}),
                         [](const ::testing::TestParamInfo<failing_row>& row) { return std::string(row.param.name); });

// Every update of small random sets (each key present, and each gap between
// keys, added and removed, handed over alone or sharing a random part),
// with each of its allocations failing in turn: a fault that only some
// shapes reach is met here even where no row above was written for it.
TEST(FailingUpdatesOfSmallSets, LoseNothingAndFreeEverythingForEveryKey) {
  std::uint32_t state = 7;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  for (int n : {1, 2, 3, 6, 11, 24, 45, 150}) {
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) keys.push_back(static_cast<int>(next(1000)) * 2);
    const auto build = [&keys] {
      int_tree t;
      for (int k : keys) t = add(k, std::move(t));
      return t;
    };
    std::vector<int> probes;
    for (int k : build()) {
      probes.push_back(k);
      probes.push_back(k + 1);
    }
    probes.push_back(-1);
    for (int key : probes) {
      for (bool adding : {true, false}) {
        const bool sharing = next(2) == 0;
        std::vector<std::int64_t> want;
        {
          const int_tree t = build();
          want = shape_of(plain(adding, key, t));
        }
        bool succeeded = false;
        for (long failing = 0; failing < 1'000 && !succeeded; ++failing) {
          const long blocks_before = records::live;
          {
            int_tree t = build();
            // A random subtree held by another version.
            int_tree kept;
            if (sharing) {
              kept = t;
              while (kept && next(3) != 0) kept = next(2) == 0 ? kept->left : kept->right;
            }
            const std::vector<std::int64_t> kept_before = shape_of(kept);
            bool failed = false;
            std::vector<std::int64_t> got;
            records::allocations_left = failing;
            try {
              got = shape_of(adding ? add(key, std::move(t)) : remove(key, std::move(t)));
            } catch (const std::bad_alloc&) {
              failed = true;
            }
            records::allocations_left = -1;
            ASSERT_EQ(shape_of(kept), kept_before)
                << (adding ? "add " : "remove ") << key << " to " << n << " keys, allocation " << failing;
            if (!failed) {
              ASSERT_EQ(got, want) << (adding ? "add " : "remove ") << key << " to " << n << " keys";
              succeeded = true;
            }
          }
          ASSERT_EQ(records::live, blocks_before)
              << (adding ? "add " : "remove ") << key << " to " << n << " keys, allocation " << failing;
        }
        ASSERT_TRUE(succeeded);
      }
    }
  }
}

}  // namespace
}  // namespace joinery
