// What a drawing shows of a tree's balancing scheme: red and black discs for
// the records that keep a colour, and beside every disc the number the
// style chooses or the text an annotator gives, each read from the node's
// own subtree. Trees of every scheme are drawn as their shapes are, and a
// drawing that shows nothing of the scheme is byte for byte the one of the
// AVL tree of the same shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document_reading.hpp"
#include "draw/draw.hpp"
#include "draw/fold.hpp"
#include "shape.hpp"
#include "tree/red_black/red_black.hpp"
#include "tree/treap/treap.hpp"
#include "tree/tree.hpp"
#include "tree/weight_balanced/weight_balanced.hpp"

namespace joinery::drawing::scheme_look_test {
namespace {

template <class Balance>
using int_tree = tree<int, std::compare_three_way, pooled, Balance>;
using red_black_tree = int_tree<red_black>;

std::string decimal(int k) { return std::to_string(k); }

template <class Tree>
Tree inserted(int n) {
  Tree t;
  for (int i = 0; i < n; ++i) t = add((i * 37) % n, t);
  return t;
}

// The AVL tree of the shape of `t`, made with node.
template <class Tree>
tree<int> avl_of_shape(const Tree& t) {
  if (!t) return {};
  return node(avl_of_shape(t->left), t->key, avl_of_shape(t->right));
}

// Every subtree of `t` in the order the drawing writes the nodes: each after
// its subtrees, the left one first.
template <class Tree>
void post_order(const Tree& t, std::vector<const Tree*>& out) {
  if (!t) return;
  post_order(t->left, out);
  post_order(t->right, out);
  out.push_back(&t);
}

template <class Tree>
std::vector<const Tree*> drawn_order(const Tree& t) {
  std::vector<const Tree*> out;
  post_order(t, out);
  return out;
}

style without_colours() {
  style s;
  s.colour_discs = false;
  return s;
}

// A tree of any scheme, drawn so that nothing of its scheme shows, is the
// picture of the AVL tree of its shape; an AVL tree has no colour to show.
TEST(SchemeLook, TreesOfEverySchemeAreDrawnAsTheirShapes) {
  const struct {
    const char* name;
    std::function<std::string(const style&)> drawn;
    std::function<tree<int>()> shape;
    style look;
  } rows[] = {
      {"weight-balanced",
       [](const style& s) { return draw_to_string(decimal, inserted<int_tree<weight_balanced>>(40), s); },
       [] { return avl_of_shape(inserted<int_tree<weight_balanced>>(40)); },
       {}},
      {"treap",
       [](const style& s) { return draw_to_string(decimal, inserted<int_tree<treap>>(40), s); },
       [] { return avl_of_shape(inserted<int_tree<treap>>(40)); },
       {}},
      {"red-black, colours off",
       [](const style& s) { return draw_to_string(decimal, inserted<red_black_tree>(40), s); },
       [] { return avl_of_shape(inserted<red_black_tree>(40)); }, without_colours()},
      {"AVL, colours off", [](const style& s) { return draw_to_string(decimal, inserted<tree<int>>(40), s); },
       [] { return inserted<tree<int>>(40); }, without_colours()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.drawn(row.look), draw_to_string(decimal, row.shape())) << row.name;
  }
}

TEST(SchemeLook, RedBlackDiscsShowEachRecordsColour) {
  const red_black_tree t = inserted<red_black_tree>(30);
  const std::vector<reading::drawn_node> nodes = reading::nodes_of(draw_to_string(decimal, t));
  const std::vector<const red_black_tree*> records = drawn_order(t);
  ASSERT_EQ(nodes.size(), records.size());
  std::size_t reds = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const bool red = is_red(*records[i]);
    reds += red;
    EXPECT_EQ(nodes[i].label, decimal((*records[i])->key)) << i;
    EXPECT_EQ(nodes[i].fill, red ? "#C62828" : "#262626") << nodes[i].label;
    EXPECT_EQ(nodes[i].label_fill, "#FFFFFF") << nodes[i].label << ": in the ground's colour";
    EXPECT_EQ(nodes[i].ring, "#000000") << nodes[i].label;
  }
  EXPECT_GT(reds, 0u);
  EXPECT_LT(reds, nodes.size());
}

// Beside versions, a coloured disc keeps its colour, and a shared record is
// ringed in the shared fill instead.
TEST(SchemeLook, SharedRedBlackRecordsKeepTheirColourAndAreRingedInTheSharedFill) {
  const red_black_tree before = inserted<red_black_tree>(30);
  const red_black_tree after = add(100, before);
  const std::vector<reading::drawn_node> nodes = reading::nodes_of(draw_versions_to_string(decimal, {before, after}));
  std::vector<const red_black_tree*> records = drawn_order(before);
  const std::vector<const red_black_tree*> later = drawn_order(after);
  records.insert(records.end(), later.begin(), later.end());
  ASSERT_EQ(nodes.size(), records.size());
  std::vector<const void*> in_before;
  for (const red_black_tree* r : drawn_order(before)) in_before.push_back(r->get());
  std::size_t shared = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const red_black_tree& r = *records[i];
    bool held_by_both = false;
    for (const red_black_tree* other : later) held_by_both |= other->get() == r.get();
    held_by_both &= std::find(in_before.begin(), in_before.end(), r.get()) != in_before.end();
    shared += held_by_both;
    EXPECT_EQ(nodes[i].fill, is_red(r) ? "#C62828" : "#262626") << nodes[i].label;
    EXPECT_EQ(nodes[i].ring, held_by_both ? "#ADD9E6" : "#000000") << nodes[i].label;
  }
  EXPECT_GT(shared, 0u);
}

// The number written beside each disc, read from the node's own subtree.
template <class Tree>
std::string expected_number(annotation a, const Tree& t) {
  switch (a) {
    case annotation::height:
      return std::to_string(measured_height(t));
    case annotation::size:
      return std::to_string(t.size());
    case annotation::weight:
      return std::to_string(t.size() + 1);
    case annotation::priority:
      if constexpr (requires { t->priority; }) return std::to_string(std::uint64_t{t->priority} * 1000 >> 32);
      return "";
    case annotation::black_height:
      if constexpr (requires { t->black_height; }) return std::to_string(black_height(t));
      return "";
    case annotation::none:
      return "";
  }
  return "";
}

template <class Tree>
void expect_annotations(const char* scheme, int n) {
  const Tree t = inserted<Tree>(n);
  const std::vector<const Tree*> records = drawn_order(t);
  for (const annotation a :
       {annotation::height, annotation::size, annotation::weight, annotation::priority, annotation::black_height}) {
    style s;
    s.annotate = a;
    const std::string document = draw_to_string(decimal, t, s);
    const std::vector<reading::drawn_node> nodes = reading::nodes_of(document);
    ASSERT_EQ(nodes.size(), records.size()) << scheme;
    bool any = false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::string expected = expected_number(a, *records[i]);
      any |= !expected.empty();
      EXPECT_EQ(nodes[i].annotation, expected)
          << scheme << ", annotation " << static_cast<int>(a) << ", node " << nodes[i].label;
    }
    // A number the records keep none of writes nothing at all.
    if (!any) {
      EXPECT_EQ(document, draw_to_string(decimal, t)) << scheme << ", annotation " << static_cast<int>(a);
    }
  }
}

TEST(SchemeLook, EachNumberIsTheOneOfTheNodesSubtree) {
  expect_annotations<tree<int>>("AVL", 50);
  expect_annotations<int_tree<weight_balanced>>("weight-balanced", 50);
  expect_annotations<red_black_tree>("red-black", 50);
  expect_annotations<int_tree<treap>>("treap", 50);
}

// Beside its disc, past the ring, its baseline level with the centre; the
// view holds the rightmost one.
TEST(SchemeLook, AnAnnotationStandsRightOfItsDiscAndInTheView) {
  style s;
  s.annotate = annotation::size;
  const tree<int> t = testing::parse_shape("(1 2 3)");
  const std::string document = draw_to_string(decimal, t, s);
  const std::vector<reading::drawn_node> nodes = reading::nodes_of(document);
  ASSERT_EQ(nodes.size(), 3u);
  // 3 at (8, -15): its annotation "1" starts past the ring by half an
  // advance of 0.6 x 2.5.
  EXPECT_EQ(nodes[1].label, "3");
  EXPECT_NEAR(nodes[1].annotation_x, 8 + 3.75 + 0.46875 / 2 + 0.75, 1e-4);  // written to six digits
  EXPECT_DOUBLE_EQ(nodes[1].annotation_y, -15);
  EXPECT_NE(document.find("font-size=\"2.5\""), std::string::npos);
  // Past a label wider than the disc: eight advances of 2.25 from the
  // centre of 2, at (0, 0).
  const auto long_label = [](int k) { return std::string(8, static_cast<char>('a' + k)); };
  const std::vector<reading::drawn_node> wide = reading::nodes_of(draw_to_string(long_label, t, s));
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_DOUBLE_EQ(wide[2].annotation_x, 8 * 2.25 / 2 + 0.75);
  s.spacing_fits_labels = true;
  const auto long_text = [](const tree<int>&) { return std::string(30, 'x'); };
  const std::string fitted = draw_to_string(annotated(decimal, long_text), t, s);
  const reading::document_view v = reading::view_of(fitted);
  const std::vector<reading::drawn_node> spread = reading::nodes_of(fitted);
  ASSERT_EQ(spread.size(), 3u);
  for (const reading::drawn_node& n : spread) {
    EXPECT_LE(n.annotation_x + 30 * 1.5, v.min_x + v.w) << n.label << ": in the view";
  }
  // With labels fitted, 1's annotation ends before the disc of 3, its
  // neighbour on the row (the centre of a one-byte label is 1.125 past its
  // start).
  EXPECT_EQ(spread[1].label, "3");
  EXPECT_LE(spread[0].annotation_x + 30 * 1.5, spread[1].x + 1.125 - 3.75) << "runs into 3";
}

TEST(SchemeLook, AnAnnotatorsTextsStandBesideTheirDiscs) {
  const tree<int> t = testing::parse_shape("((1 2 3) 4 (. 5 6))");
  const auto parity = [](const tree<int>& subtree) -> std::string {
    if (subtree->key == 4) return "";
    return subtree->key % 2 == 0 ? "even" : "odd";
  };
  style s;
  s.annotate = annotation::height;  // the annotator's texts are written instead
  const std::vector<reading::drawn_node> nodes = reading::nodes_of(draw_to_string(annotated(decimal, parity), t, s));
  std::string seen;
  for (const reading::drawn_node& n : nodes) seen += n.label + ":" + n.annotation + " ";
  EXPECT_EQ(seen, "1:odd 3:odd 2:even 6:even 5:odd 4: ");
}

style folded(std::size_t depth, bool colours = true, annotation a = annotation::none) {
  style s;
  s.fold_depth = depth;
  s.colour_discs = colours;
  s.annotate = a;
  return s;
}

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Folded, a tree of a scheme whose records keep no height has the heights
// of its marks counted: its picture is the folded one of the AVL tree of
// its shape, whose records keep them; deeper than the tree, nothing folds.
TEST(SchemeLook, FoldedTreesOfEverySchemeAreDrawnAsTheirShapes) {
  for (const std::size_t depth : {1u, 2u, 3u, 12u}) {
    const style s = folded(depth, false);
    EXPECT_EQ(draw_to_string(decimal, inserted<int_tree<weight_balanced>>(90), s),
              draw_to_string(decimal, avl_of_shape(inserted<int_tree<weight_balanced>>(90)), s))
        << depth;
    EXPECT_EQ(draw_to_string(decimal, inserted<int_tree<treap>>(90), s),
              draw_to_string(decimal, avl_of_shape(inserted<int_tree<treap>>(90)), s))
        << depth;
    EXPECT_EQ(draw_to_string(decimal, inserted<red_black_tree>(90), s),
              draw_to_string(decimal, avl_of_shape(inserted<red_black_tree>(90)), s))
        << depth;
  }
  // A chain made with node, far deeper than any balanced tree.
  int_tree<treap> chain;
  for (int k = 20000; k > 0; --k) chain = node(int_tree<treap>(), k, std::move(chain));
  tree<int> avl_chain;
  for (int k = 20000; k > 0; --k) avl_chain = node(tree<int>(), k, std::move(avl_chain));
  EXPECT_EQ(draw_to_string(decimal, chain, folded(4)), draw_to_string(decimal, avl_chain, folded(4)));
}

// Folded, the nodes drawn keep their colours; a mark stands for many
// records and keeps the plain fill; the numbers the marks show themselves
// (sizes and heights) are written beside the nodes alone, the others
// beside the marks too.
TEST(SchemeLook, FoldedPicturesShowColoursAndNumbersWhereTheyMeanOneRecord) {
  const red_black_tree t = inserted<red_black_tree>(200);
  const folded_shadow<int> f = node_of_folded_tree(t, {3, {}});
  const std::size_t marks =
      static_cast<std::size_t>(std::count_if(f.folded.begin(), f.folded.end(), [](std::uint32_t n) { return n != 0; }));
  const std::size_t nodes = f.folded.size() - marks;
  ASSERT_GT(marks, 0u);
  const std::string coloured = draw_to_string(decimal, t, folded(3));
  EXPECT_EQ(count(coloured, "fill=\"#C62828\"") + count(coloured, "fill=\"#262626\""), nodes);
  EXPECT_EQ(count(coloured, "fill=\"#E6E6E6\""), marks);
  EXPECT_EQ(count(draw_to_string(decimal, t, folded(3, true, annotation::black_height)), "font-size=\"2.5\""),
            nodes + marks);
  for (const annotation a : {annotation::height, annotation::size, annotation::weight}) {
    EXPECT_EQ(count(draw_to_string(decimal, t, folded(3, true, a)), "font-size=\"2.5\""), nodes) << static_cast<int>(a);
  }
  const int_tree<treap> p = inserted<int_tree<treap>>(200);
  const std::string priorities = draw_to_string(decimal, p, folded(2, true, annotation::priority));
  EXPECT_EQ(count(priorities, "font-size=\"2.5\""), node_of_folded_tree(p, {2, {}}).folded.size());
  // An annotator's text goes beside the marks too.
  const auto sizes = [](const red_black_tree& subtree) { return "n" + std::to_string(subtree.size()); };
  const std::string annotated_marks = draw_to_string(annotated(decimal, sizes), t, folded(3));
  EXPECT_EQ(count(annotated_marks, "font-size=\"2.5\""), nodes + marks);
  const std::uint32_t first_mark =
      *std::find_if(f.folded.begin(), f.folded.end(), [](std::uint32_t n) { return n != 0; });
  EXPECT_NE(annotated_marks.find(">n" + std::to_string(first_mark) + "<"), std::string::npos);
}

}  // namespace
}  // namespace joinery::drawing::scheme_look_test
