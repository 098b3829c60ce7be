// The layout on small trees whose positions are known, row by row.
#include "draw/layout.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "layout_check.hpp"
#include "layout_shapes.hpp"

namespace joinery::drawing::layout_test {
namespace {

using layout_testing::find;
using layout_testing::is_tidy;
using layout_testing::positions;
using layout_testing::shape;

struct known_layout {
  const char* tree;
  const char* positions;

  friend void PrintTo(const known_layout& row, std::ostream* out) { *out << row.tree; }
};

class known_layouts : public ::testing::TestWithParam<known_layout> {};

TEST_P(known_layouts, places_every_node) {
  const tree<int> t = shape(GetParam().tree);
  const shadow_tree<int> laid_out = lay_out(t);
  EXPECT_EQ(positions(laid_out), GetParam().positions);
  EXPECT_TRUE(is_tidy(t, laid_out));
}

INSTANTIATE_TEST_SUITE_P(
    rows, known_layouts,
    ::testing::Values(known_layout{".", ""}, known_layout{"1", "1:(0, 0)"},
                      known_layout{"(1 2 .)", "2:(0, 0) 1:(-8, 15)"}, known_layout{"(. 1 2)", "1:(0, 0) 2:(8, 15)"},
                      known_layout{"(1 2 3)", "2:(0, 0) 1:(-8, 15) 3:(8, 15)"},
                      known_layout{"((1 2 .) 3 .)", "3:(0, 0) 2:(-8, 15) 1:(-16, 30)"},
                      known_layout{"((1 2 3) 4 (5 6 7))",
                                   "4:(0, 0) 2:(-16, 15) 6:(16, 15) 1:(-24, 30) 3:(-8, 30) 5:(8, 30) 7:(24, 30)"},
                      // A node may lie straight below a node two rows up.
                      known_layout{"(1 2 (3 4 .))", "2:(0, 0) 1:(-8, 15) 4:(8, 15) 3:(0, 30)"},
                      known_layout{"((1 16 (. 20 21)) 22 (23 33 (37 38 .)))",
                                   "22:(0, 0) 16:(-16, 15) 33:(16, 15) 1:(-24, 30) 20:(-8, 30) 23:(8, 30) "
                                   "38:(24, 30) 21:(0, 45) 37:(16, 45)"}));

TEST(layout_offsets, are_zero_for_a_leaf_and_eight_for_an_only_child) {
  const shadow_tree<int> leaf = lay_out(shape("1"));
  EXPECT_EQ(leaf.root()->offset, 0);
  EXPECT_EQ(lay_out(shape("(1 2 .)")).root()->offset, 8);
  EXPECT_EQ(lay_out(shape("(. 1 2)")).root()->offset, 8);
}

TEST(layout_of_empty_tree, has_no_nodes_and_setup_only_sets_the_levels) {
  shadow_tree<int> shadow = node_of_tree(tree<int>{});
  EXPECT_EQ(shadow.root(), nullptr);
  EXPECT_TRUE(shadow.empty());

  layout_node<int> elsewhere{{1, 7}};
  extreme<int> rmost{&elsewhere, 5, 3};
  extreme<int> lmost{&elsewhere, -5, 4};
  setup(shadow.root(), 2, rmost, lmost);
  EXPECT_EQ(rmost.addr, &elsewhere);
  EXPECT_EQ(rmost.off, 5);
  EXPECT_EQ(rmost.lev, -1);
  EXPECT_EQ(lmost.addr, &elsewhere);
  EXPECT_EQ(lmost.off, -5);
  EXPECT_EQ(lmost.lev, -1);
  petrify(shadow.root(), 10);
  EXPECT_TRUE(shadow.empty());
}

TEST(extr, is_unset_at_offset_zero_and_level_minus_one) {
  const extreme<int> e = extr<int>();
  EXPECT_EQ(e.addr, nullptr);
  EXPECT_EQ(e.off, 0);
  EXPECT_EQ(e.lev, -1);
}

TEST(node_of_tree, copies_heights_and_keys_in_pre_order_with_nothing_placed) {
  const tree<int> t = shape("((1 2 .) 3 (4 5 (6 7 8)))");
  const shadow_tree<int> shadow = node_of_tree(t);
  std::vector<std::pair<std::ptrdiff_t, int>> infos;
  for (const layout_node<int>& n : shadow.nodes()) {
    infos.push_back(n.info);
    EXPECT_EQ(n.xcoord, 0);
    EXPECT_EQ(n.ycoord, 0);
    EXPECT_EQ(n.offset, 0);
    EXPECT_FALSE(n.thread);
  }
  const std::vector<std::pair<std::ptrdiff_t, int>> expected{{4, 3}, {2, 2}, {1, 1}, {3, 5},
                                                             {1, 4}, {2, 7}, {1, 6}, {1, 8}};
  EXPECT_EQ(infos, expected);
  EXPECT_EQ(shadow.root(), &shadow.nodes()[0]);
  EXPECT_EQ(shadow.root()->llink->info.second, 2);
  EXPECT_EQ(shadow.root()->rlink->rlink->llink->info.second, 6);
}

TEST(shadow_tree, keeps_its_links_when_moved) {
  shadow_tree<int> first = lay_out(shape("(1 2 3)"));
  const layout_node<int>* root = first.root();
  shadow_tree<int> second = std::move(first);
  ASSERT_EQ(second.root(), root);
  EXPECT_EQ(positions(second), "2:(0, 0) 1:(-8, 15) 3:(8, 15)");
}

// The nine-node tree: both of its lower subtrees are one-sided, so setup
// threads each shallow side to the next row of its sibling.
class nine_nodes_after_setup : public ::testing::Test {
 protected:
  void SetUp() override { setup(shadow.root(), 0, rmost, lmost); }

  layout_node<int>& at(int key) { return *find(shadow, key); }

  tree<int> t = shape("((1 16 (. 20 21)) 22 (23 33 (37 38 .)))");
  shadow_tree<int> shadow = node_of_tree(t);
  extreme<int> rmost = extr<int>();
  extreme<int> lmost = extr<int>();
};

TEST_F(nine_nodes_after_setup, threads_one_to_twenty_one_at_distance_24) {
  EXPECT_TRUE(at(1).thread);
  EXPECT_EQ(at(1).offset, 24);
  EXPECT_EQ(at(1).llink, nullptr);
  EXPECT_EQ(at(1).rlink, &at(21));  // 21 lies to the right of 1
}

TEST_F(nine_nodes_after_setup, threads_twenty_three_to_thirty_seven_at_distance_8) {
  EXPECT_TRUE(at(23).thread);
  EXPECT_EQ(at(23).offset, 8);
  EXPECT_EQ(at(23).llink, nullptr);
  EXPECT_EQ(at(23).rlink, &at(37));
}

TEST_F(nine_nodes_after_setup, threads_nothing_else) {
  for (const layout_node<int>& n : shadow.nodes()) {
    if (n.info.second == 1 || n.info.second == 23) continue;
    EXPECT_FALSE(n.thread) << n.info.second;
  }
}

TEST_F(nine_nodes_after_setup, sets_rows_and_offsets) {
  const std::vector<std::pair<int, std::ptrdiff_t>> rows{{22, 0},  {16, 15}, {33, 15}, {1, 30}, {20, 30},
                                                         {23, 30}, {38, 30}, {21, 45}, {37, 45}};
  for (const auto& [key, row] : rows) EXPECT_EQ(at(key).ycoord, row) << key;
  const std::vector<std::pair<int, std::ptrdiff_t>> offsets{{22, 16}, {16, 8}, {33, 8}, {20, 8},
                                                            {38, 8},  {21, 0}, {37, 0}};
  for (const auto& [key, offset] : offsets) EXPECT_EQ(at(key).offset, offset) << key;
}

// The root's contour walk steps, on the left, to the rightmost child while
// there is one and else to the left link; on the right the mirror. Its left
// cursor goes 16, 20, 21 along real children; its right cursor goes 33, 23
// and then along the thread to 37.
TEST_F(nine_nodes_after_setup, leaves_the_root_walk_the_second_thread_to_follow) {
  std::vector<int> left_cursor;
  for (const layout_node<int>* l = at(22).llink; l != nullptr; l = l->rlink != nullptr ? l->rlink : l->llink)
    left_cursor.push_back(l->info.second);
  std::vector<int> right_cursor;
  for (const layout_node<int>* r = at(22).rlink; r != nullptr; r = r->llink != nullptr ? r->llink : r->rlink)
    right_cursor.push_back(r->info.second);
  EXPECT_EQ(left_cursor, (std::vector<int>{16, 20, 21}));
  EXPECT_EQ(right_cursor, (std::vector<int>{33, 23, 37}));
}

TEST_F(nine_nodes_after_setup, reports_the_deepest_row_extremes_of_the_root) {
  EXPECT_EQ(lmost.addr, &at(21));
  EXPECT_EQ(lmost.off, 0);
  EXPECT_EQ(lmost.lev, 3);
  EXPECT_EQ(rmost.addr, &at(37));
  EXPECT_EQ(rmost.off, 16);
  EXPECT_EQ(rmost.lev, 3);
}

TEST_F(nine_nodes_after_setup, petrify_removes_the_threads) {
  petrify(shadow.root(), 0);
  EXPECT_TRUE(is_tidy(t, shadow));
  EXPECT_EQ(positions(shadow),
            "22:(0, 0) 16:(-16, 15) 33:(16, 15) 1:(-24, 30) 20:(-8, 30) 23:(8, 30) 38:(24, 30) 21:(0, 45) "
            "37:(16, 45)");
}

// A thread to a node straight below it: held in the left link when it
// carries on the right contour over a deeper left subtree, and in the right
// link when it carries on the left contour over a deeper right subtree.
TEST(setup, holds_a_thread_to_a_node_straight_below_on_the_side_of_the_contour) {
  const struct {
    const char* tree;
    int from;
    int to;
    bool in_left_link;
  } rows[] = {
      {"(((. 1 2) 3 (4 5 .)) 6 7)", 7, 5, true},
      {"(1 2 ((. 3 4) 5 (6 7 .)))", 1, 3, false},
  };
  for (const auto& row : rows) {
    shadow_tree<int> shadow = node_of_tree(shape(row.tree));
    extreme<int> rmost = extr<int>();
    extreme<int> lmost = extr<int>();
    setup(shadow.root(), 0, rmost, lmost);
    const layout_node<int>& from = *find(shadow, row.from);
    const layout_node<int>* to = find(shadow, row.to);
    EXPECT_TRUE(from.thread) << row.tree;
    EXPECT_EQ(from.offset, 0) << row.tree;
    EXPECT_EQ(from.llink, row.in_left_link ? to : nullptr) << row.tree;
    EXPECT_EQ(from.rlink, row.in_left_link ? nullptr : to) << row.tree;
  }
}

TEST(petrify, places_the_root_at_the_given_position) {
  shadow_tree<int> shadow = node_of_tree(shape("(1 2 3)"));
  extreme<int> rmost = extr<int>();
  extreme<int> lmost = extr<int>();
  setup(shadow.root(), 0, rmost, lmost);
  petrify(shadow.root(), 100);
  EXPECT_EQ(positions(shadow), "2:(100, 0) 1:(92, 15) 3:(108, 15)");
}

TEST(setup, starts_rows_at_the_given_level) {
  shadow_tree<int> shadow = node_of_tree(shape("(1 2 .)"));
  extreme<int> rmost = extr<int>();
  extreme<int> lmost = extr<int>();
  setup(shadow.root(), 2, rmost, lmost);
  EXPECT_EQ(shadow.root()->ycoord, 30);
  EXPECT_EQ(shadow.root()->llink->ycoord, 45);
  EXPECT_EQ(lmost.lev, 3);
  EXPECT_EQ(rmost.lev, 3);
  EXPECT_EQ(lmost.off, -8);
}

// A separation wider for some pairs of neighbours moves exactly the
// subtrees those pairs meet across, on whichever row they meet.
TEST(place_nodes, keeps_every_pair_of_neighbours_its_separation_apart) {
  const struct {
    const char* tree;
    int key;  // neighbours stand `wide` apart when either holds it
    std::ptrdiff_t wide;
    const char* positions;
  } rows[] = {
      {"(1 2 3)", 3, 25, "2:(0, 0) 1:(-13, 15) 3:(13, 15)"},
      // 5 meets 7 across 6, and 3 across the root.
      {"((1 2 3) 4 (5 6 7))", 5, 30, "4:(0, 0) 2:(-27, 15) 6:(27, 15) 1:(-35, 30) 3:(-19, 30) 5:(12, 30) 7:(42, 30)"},
      {"((1 2 3) 4 (5 6 7))", 5, 20, "4:(0, 0) 2:(-19, 15) 6:(19, 15) 1:(-27, 30) 3:(-11, 30) 5:(9, 30) 7:(29, 30)"},
      // Neither an only child nor its parent has a neighbour on its row.
      {"(1 2 .)", 1, 40, "2:(0, 0) 1:(-8, 15)"},
      {"((1 2 3) 4 .)", 2, 40, "4:(0, 0) 2:(-8, 15) 1:(-16, 30) 3:(0, 30)"},
      {"((1 16 (. 20 21)) 22 (23 33 (37 38 .)))", 1, 15,
       "22:(0, 0) 16:(-16, 15) 33:(16, 15) 1:(-24, 30) 20:(-8, 30) 23:(8, 30) 38:(24, 30) 21:(0, 45) 37:(16, 45)"},
  };
  for (const auto& row : rows) {
    const tree<int> t = shape(row.tree);
    shadow_tree<int> shadow = node_of_tree(t);
    std::vector<std::pair<int, int>> asked;
    place_nodes(shadow, [&](const layout_node<int>& left, const layout_node<int>& right) {
      asked.emplace_back(left.info.second, right.info.second);
      return left.info.second == row.key || right.info.second == row.key ? row.wide : spacing;
    });
    EXPECT_EQ(positions(shadow), row.positions) << row.tree;
    // Always the left neighbour first.
    for (const auto& [left, right] : asked) EXPECT_LT(left, right) << row.tree;
  }
  // The constant separation is the layout's own.
  shadow_tree<int> constant = node_of_tree(shape("((1 2 3) 4 (5 6 7))"));
  place_nodes(constant, constant_spacing{});
  EXPECT_EQ(positions(constant), positions(lay_out(shape("((1 2 3) 4 (5 6 7))"))));
}

TEST(shape_notation, rejects_malformed_text) {
  for (const char* text : {"", "(1 2", "(1 2 3) 4", "(. .)", "x"})
    EXPECT_THROW((void)shape(text), std::invalid_argument) << text;
}

}  // namespace
}  // namespace joinery::drawing::layout_test
