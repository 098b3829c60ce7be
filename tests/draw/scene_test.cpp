#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/layout.hpp"
#include "draw/scene.hpp"
#include "picture/svg.hpp"
#include "shape.hpp"

namespace joinery::drawing::scene_test {
namespace {

using testing::parse_shape;

scene scene_of(const char* shape_text, std::vector<int>* printed = nullptr) {
  const shadow_tree<int> laid_out = lay_out(parse_shape(shape_text));
  return compose(laid_out, [printed](int k) {
    if (printed != nullptr) printed->push_back(k);
    return std::to_string(k);
  });
}

struct frame_row {
  const char* tree;
  pictures::box view;
  pictures::size size_mm;
};

TEST(Scene, FramesTheNodesWithAMargin) {
  // The view reaches 15 beyond the node centres: those of (1 2 3) span x -8 to 8 and y -15 to 0,
  // giving a corner at (-23, -30) and 46 by 45, at 3 mm per unit.
  const frame_row rows[] = {
      {"7", {{-15, -15}, {30, 30}}, {90, 90}},
      {"(1 2 3)", {{-23, -30}, {46, 45}}, {138, 135}},
      {".", {{-15, -15}, {30, 30}}, {90, 90}},  // the empty tree: a single node's frame
  };
  for (const frame_row& row : rows) {
    const scene s = scene_of(row.tree);
    EXPECT_EQ(s.view, row.view) << row.tree;
    EXPECT_EQ(s.size_mm, row.size_mm) << row.tree;
  }
}

TEST(Scene, CallsTheKeyPrinterOncePerNodeInPreOrder) {
  std::vector<int> printed;
  (void)scene_of("((1 2 3) 4 (5 6 (. 7 8)))", &printed);
  EXPECT_EQ(printed, (std::vector<int>{4, 2, 1, 3, 6, 5, 7, 8}));
}

TEST(Scene, PlacesLabelsCentredOnTheirNodes) {
  // A label starts half its width to the left and a quarter of the font size down: at size 3.75 a
  // byte advances 2.25, so "10" at x = 8 starts at 8 - 4.5 / 2 = 5.75.
  const struct {
    std::string label;
    pictures::point at;
    pictures::vector start;
  } rows[] = {{"10", {8, -15}, {5.75, -15.9375}}, {"7", {0, 0}, {-1.125, -0.9375}}, {"", {2, 3}, {2, 2.0625}}};
  for (const auto& row : rows) {
    const pictures::picture label = text(row.label, row.at);
    const auto* m = label.get_if<pictures::moved_node>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->by(), row.start) << row.label;
  }
}

TEST(Scene, StacksEdgesSubtreesAndNodesInOrder) {
  // Ground; edge 2-1; node 1; edge 2-3; node 3; node 2.
  const scene s = scene_of("(1 2 3)");
  const std::string svg = pictures::svg_document(s.size_mm, s.view, s.image);
  const std::vector<std::string> in_order = {"M-23 -30L23 -30L23 15L-23 15Z", "M0 0L-8 -15",
                                             "translate(-9.125 -15.9375)",    "M0 0L8 -15",
                                             "translate(6.875 -15.9375)",     "translate(-1.125 -0.9375)"};
  std::size_t at = 0;
  for (const std::string& piece : in_order) {
    const std::size_t found = svg.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    // Searching on from here makes a piece painted too early count as missing.
    at = found;
  }
}

}  // namespace
}  // namespace joinery::drawing::scene_test
