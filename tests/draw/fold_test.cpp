// Folded drawings: what the folded shadow holds, node by node in pre-order,
// on small trees whose folds are known and on a chain too long for any walk
// that recursed; and what a drawing in a folding style writes.
#include "draw/fold.hpp"

#include <gtest/gtest.h>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "draw/layout.hpp"
#include "layout_shapes.hpp"

namespace joinery::drawing::fold_test {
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

std::string decimal(int k) { return std::to_string(k); }

tree<int> perfect(int from, int to) {
  if (from > to) return {};
  const int mid = from + (to - from) / 2;
  return node(perfect(from, mid - 1), mid, perfect(mid + 1, to));
}

// Where nothing hangs below the rows drawn, nothing folds, and the document
// is the one drawn without folding, byte for byte.
TEST(folded_drawings, deeper_than_the_tree_are_the_plain_drawing) {
  for (const char* shape_text : {"1", seven, fifteen, "(((1 2 .) 3 .) 4 (. 5 (. 6 7)))"}) {
    const tree<int> t = shape(shape_text);
    style folding_style;
    folding_style.fold_depth = 4;
    EXPECT_EQ(draw_to_string(decimal, t, folding_style), draw_to_string(decimal, t)) << shape_text;
    EXPECT_EQ(draw_versions_to_string(decimal, {t, t}, folding_style), draw_versions_to_string(decimal, {t, t}))
        << shape_text;
  }
}

TEST(folded_drawings, print_only_the_keys_drawn_and_label_each_mark_with_its_size_and_height) {
  const tree<int> t = perfect(1, 15);
  style s;
  s.fold_depth = 2;
  std::vector<int> printed;
  const std::string svg = draw_to_string(
      [&](int k) {
        printed.push_back(k);
        return std::to_string(k);
      },
      t, s);
  EXPECT_EQ(printed, (std::vector<int>{8, 4, 12}));
  std::vector<std::string> texts;
  for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const std::size_t from = svg.find('>', at) + 1;
    texts.push_back(svg.substr(from, svg.find('<', from) - from));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"3", "h2", "3", "h2", "4", "3", "h2", "3", "h2", "12", "8"}));
}

// A mark stands for the whole subtree of its record, so it is shared when
// another version holds that record, drawn or folded.
TEST(folded_drawings, mark_what_versions_share) {
  const tree<int> t = perfect(1, 15);
  const tree<int> u = add(16, t);
  style s;
  s.fold_depth = 1;
  const std::vector<tree<int>> versions = {t, u};
  auto printer = decimal;
  const pens p(s);
  const auto d = detail::lay_out_drawing(printer, std::span<const tree<int>>(versions), s, p);
  ASSERT_EQ(d.folded, (std::vector<std::vector<std::uint32_t>>{{0, 7, 7}, {0, 7, 8}}));
  EXPECT_EQ(d.shared, (std::vector<std::vector<bool>>{{false, true, false}, {false, true, false}}));
  // Opened, the untouched side shows its records shared below the mark too.
  const std::vector<const void*> opened = {t->left.get()};
  const auto o = detail::lay_out_drawing(printer, std::span<const tree<int>>(versions), s, p, opened);
  EXPECT_EQ(o.folded, (std::vector<std::vector<std::uint32_t>>{{0, 0, 3, 3, 7}, {0, 0, 3, 3, 8}}));
  EXPECT_EQ(o.shared,
            (std::vector<std::vector<bool>>{{false, true, true, true, false}, {false, true, true, true, false}}));
}

TEST(folded_drawings, refuse_a_depth_of_no_rows) {
  style s;
  s.fold_depth = 0;
  try {
    check_style(s);
    FAIL() << "a fold depth of 0 was taken";
  } catch (const style_error& refused) {
    EXPECT_EQ(refused.member(), "fold_depth");
  }
}

}  // namespace
}  // namespace joinery::drawing::fold_test
