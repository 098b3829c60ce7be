// The folded shadow: what a drawing folded at a depth holds, node by node in
// pre-order, on small trees whose folds are known, and on a chain too long
// for any walk that recursed.
#include "draw/fold.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "draw/layout.hpp"
#include "layout_shapes.hpp"

namespace joinery::drawing {
namespace {

using layout_testing::positions;
using layout_testing::shape;

// The records of `t` holding `keys`, sorted as `folding` wants them.
std::vector<const void*> records_of(const tree<int>& t, const std::vector<int>& keys) {
  std::vector<const void*> found;
  for (const int k : keys) {
    const tree<int>::record* r = t.get();
    while (r != nullptr && r->key != k) r = (k < r->key ? r->left : r->right).get();
    found.push_back(r);
  }
  std::sort(found.begin(), found.end(), std::less<const void*>());
  return found;
}

// The nodes in pre-order: a key, or {key:size} for a mark, the key of the
// root of the subtree it folds.
std::string listed(const folded_shadow<int>& f) {
  std::string out;
  const auto nodes = f.shadow.nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!out.empty()) out += ' ';
    const std::string key = std::to_string(nodes[i].info.second);
    out += f.folded[i] == 0 ? key : "{" + key + ":" + std::to_string(f.folded[i]) + "}";
  }
  return out;
}

struct fold_row {
  const char* name;
  const char* tree;
  std::size_t depth;
  std::vector<int> opened;
  const char* drawn;

  friend void PrintTo(const fold_row& row, std::ostream* out) { *out << row.name; }
};

class folds : public ::testing::TestWithParam<fold_row> {};

TEST_P(folds, draw_the_first_rows_and_marks_below) {
  const fold_row& row = GetParam();
  const tree<int> t = shape(row.tree);
  const std::vector<const void*> opened = records_of(t, row.opened);
  const folded_shadow<int> f = node_of_folded_tree(t, {row.depth, opened});
  EXPECT_EQ(listed(f), row.drawn);
  ASSERT_EQ(f.folded.size(), f.shadow.size());
  ASSERT_EQ(f.records.size(), f.shadow.size());
  for (std::size_t i = 0; i < f.records.size(); ++i) {
    EXPECT_EQ(static_cast<const tree<int>::record*>(f.records[i])->key, f.shadow.nodes()[i].info.second);
  }
}

const char* const seven = "((1 2 3) 4 (5 6 7))";
const char* const fifteen = "(((1 2 3) 4 (5 6 7)) 8 ((9 10 11) 12 (13 14 15)))";

INSTANTIATE_TEST_SUITE_P(
    rows, folds,
    ::testing::Values(fold_row{"one_row", seven, 1, {}, "4 {2:3} {6:3}"},
                      fold_row{"leaves_stay_nodes", seven, 2, {}, "4 2 1 3 6 5 7"},
                      fold_row{"deeper_than_the_tree", seven, 9, {}, "4 2 1 3 6 5 7"},
                      fold_row{"depth_zero_is_one", seven, 0, {}, "4 {2:3} {6:3}"},
                      fold_row{"two_rows", fifteen, 2, {}, "8 4 {2:3} {6:3} 12 {10:3} {14:3}"},
                      fold_row{"an_opened_mark_folds_again_below_it", fifteen, 1, {4}, "8 4 {2:3} {6:3} {12:7}"},
                      fold_row{"opened_twice", fifteen, 1, {4, 6}, "8 4 {2:3} 6 5 7 {12:7}"},
                      fold_row{
                          "opening_a_node_drawn_changes_nothing", fifteen, 2, {8}, "8 4 {2:3} {6:3} 12 {10:3} {14:3}"},
                      fold_row{"one_sided", "(((1 2 .) 3 .) 4 .)", 1, {}, "4 {3:3}"},
                      fold_row{"one_node", "1", 1, {}, "1"}, fold_row{"empty", ".", 1, {}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(folds, link_and_lay_out_what_is_drawn) {
  const tree<int> t = shape(fifteen);
  folded_shadow<int> f = node_of_folded_tree(t, {2, {}});
  place_nodes(f.shadow);
  EXPECT_EQ(positions(f.shadow), "8:(0, 0) 4:(-16, 15) 12:(16, 15) 2:(-24, 30) 6:(-8, 30) 10:(8, 30) 14:(24, 30)");
}

// A chain of a million records, folded three rows down and opened all the
// way along its first thousand: the walk keeps its stack on the heap.
TEST(folds, of_a_long_chain_read_no_record_below_a_mark) {
  constexpr int n = 1000000;
  tree<int> chain;
  for (int k = n; k >= 1; --k) chain = node(tree<int>{}, k, std::move(chain));
  EXPECT_EQ(listed(node_of_folded_tree(chain, {3, {}})), "1 2 3 {4:999997}");
  std::vector<const void*> opened;
  const tree<int>::record* r = chain.get();
  for (int depth = 0; depth < 1000; ++depth, r = r->right.get()) {
    if (depth % 3 == 2) opened.push_back(r->right.get());
  }
  std::sort(opened.begin(), opened.end(), std::less<const void*>());
  const folded_shadow<int> f = node_of_folded_tree(chain, {3, opened});
  ASSERT_EQ(f.shadow.size(), 1003u);
  EXPECT_EQ(f.folded.back(), static_cast<std::uint32_t>(n - 1002));
}

}  // namespace
}  // namespace joinery::drawing
