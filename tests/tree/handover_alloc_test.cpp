// Updates of trees handed over, with the n-th allocation of a record
// failing. Records come from a counting storage policy, so a leak or a
// double free shows in its count of live records.
#include <gtest/gtest.h>

#include <compare>
#include <ostream>
#include <string>
#include <vector>

#include "counted_storage.hpp"
#include "tree/tree.hpp"

namespace joinery {
namespace {

using records = testing::counted_storage<struct handover_records>;
using int_tree = tree<int, std::compare_three_way, records>;

int_tree evens_below(int n) {
  int_tree t;
  for (int k = 0; k < n; k += 2) t = add(k, std::move(t));
  return t;
}

std::vector<int> keys_of(const int_tree& t) { return elements(t); }

struct failing_row {
  const char* name;
  // The update, given the tree handed over; it returns the keys of its
  // result.
  std::vector<int> (*update)(int_tree);
};

void PrintTo(const failing_row& row, std::ostream* out) { *out << row.name; }

class FailingAllocations : public ::testing::TestWithParam<failing_row> {};

// The update is run with the n-th allocation failing, for n = 0, 1, ...
// until it succeeds; a handle on a subtree keeps part of the tree shared.
// After each failure the shared part is as it was, and once everything is
// dropped the blocks alive are those alive before.
TEST_P(FailingAllocations, LoseNothingAndFreeEverything) {
  const failing_row& row = GetParam();
  const std::vector<int> want = row.update(evens_below(80));
  bool succeeded = false;
  for (long n = 0; n < 10'000 && !succeeded; ++n) {
    const long blocks_before = records::live;
    {
      std::vector<int> kept_before, kept_after, got;
      bool failed = false;
      {
        int_tree t = evens_below(80);
        const int_tree kept = t->left->right;
        kept_before = keys_of(kept);
        records::allocations_left = n;
        try {
          got = row.update(std::move(t));
        } catch (const std::bad_alloc&) {
          failed = true;
        }
        records::allocations_left = -1;
        kept_after = keys_of(kept);
      }
      EXPECT_EQ(kept_after, kept_before) << "after allocation " << n;
      if (!failed) {
        EXPECT_EQ(got, want);
        succeeded = true;
      }
    }
    ASSERT_EQ(records::live, blocks_before) << "after allocation " << n;
  }
  EXPECT_TRUE(succeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Updates, FailingAllocations,
    ::testing::Values(
        failing_row{"add", [](int_tree given) { return keys_of(add(41, std::move(given))); }},
        failing_row{"remove", [](int_tree given) { return keys_of(remove(40, std::move(given))); }},
        failing_row{"remove_root", [](int_tree given) { return keys_of(remove(given->key, std::move(given))); }},
        failing_row{"split",
                    [](int_tree given) {
                      auto [low, found, high] = split(join_avl, std::move(given), 31);
                      std::vector<int> keys = keys_of(low);
                      for (int k : keys_of(high)) keys.push_back(k);
                      return keys;
                    }},
        failing_row{"remove_max_elt",
                    [](int_tree given) { return keys_of(remove_max_elt(join_avl, std::move(given)).rest); }},
        failing_row{
            "join_avl",
            [](int_tree given) { return keys_of(join_avl(std::move(given), 1000, node(int_tree{}, 1001, {}))); }},
        failing_row{"union_", [](int_tree given) { return keys_of(union_(given, evens_below(30))); }},
        failing_row{"diff", [](int_tree given) { return keys_of(diff(given, evens_below(30))); }}),
    [](const ::testing::TestParamInfo<failing_row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace joinery
