// draw writes a tree's document a layer at a time and never holds its whole
// picture. Composing the whole scene and writing it with svg_document is the
// plain route to the same document: on random trees of every shape, with
// labels plain, escaped, empty and long, in the default style and in one
// that changes everything it can, the two give the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "draw/draw.hpp"
#include "picture/svg.hpp"
#include "random_shapes.hpp"
#include "same_bytes.hpp"
#include "scratch.hpp"

namespace joinery::drawing::drawing_path_test {
namespace {

using layout_testing::every_shape_kind;
using layout_testing::name_of;
using layout_testing::random_shape;

std::string decimal(int k) { return std::to_string(k); }
std::string escaped(int k) { return "<&\"'\x01\xff" + std::to_string(k) + "\t\xc3\xa9"; }
std::string blank(int) { return {}; }
// Long enough that a few thousand of them fill several of the label store's blocks.
std::string long_label(int k) {
  return std::string(static_cast<std::size_t>(40 + k % 50), 'a' + static_cast<char>(k % 26));
}

struct printer_row {
  const char* name;
  std::string (*print)(int);
};

constexpr printer_row printers[] = {{"decimal", decimal}, {"escaped", escaped}, {"empty", blank}, {"long", long_label}};

// The whole-picture route: lay out, compose, write the picture in one piece.
std::string composed(const tree<int>& t, std::string (*print)(int)) {
  const shadow_tree<int> laid_out = lay_out(t);
  const scene s = compose(laid_out, print);
  return pictures::svg_document(s.size_mm, s.view, s.image);
}

// The same in a style, laid out with the separation its pens give.
std::string composed(const tree<int>& t, std::string (*print)(int), const style& look) {
  shadow_tree<int> laid_out = node_of_tree(t);
  const pens p(look);
  place_nodes(laid_out, [&](const layout_node<int>& a, const layout_node<int>& b) {
    return look.spacing_fits_labels ? p.separation(print(a.info.second).size(), print(b.info.second).size()) : spacing;
  });
  const scene s = compose(laid_out, print, look);
  return pictures::svg_document(s.size_mm, s.view, s.image);
}

style styled() {
  style s;
  s.spacing_fits_labels = true;
  s.radius = 5;
  s.font_size = 4.5;
  s.stroke_width = 0.25;
  s.fill = pictures::srgb(0.9, 0.8, 0.5);
  s.ink = pictures::srgb(0.1, 0.1, 0.3);
  s.background = pictures::srgb(1.0, 1.0, 0.95);
  s.fit_width_mm = 250;
  return s;
}

TEST(DrawingPath, DrawWritesTheBytesOfTheComposedPicture) {
  testing::scratch_dir dir;
  const std::string file = dir / "t.svg";
  std::mt19937 random(20240611);
  // From a single node to documents of a megabyte or two, which the writer
  // hands on in many pieces.
  std::uniform_int_distribution<int> size(1, 3000);
  for (int round = 0; round < 2; ++round) {
    for (const printer_row& printer : printers) {
      for (const auto kind : every_shape_kind) {
        const int n = size(random);
        const tree<int> t = random_shape(random, kind, n);
        SCOPED_TRACE(::testing::Message()
                     << name_of(kind) << " of about " << n << " nodes, " << printer.name << " labels");
        draw(printer.print, file, t);
        ASSERT_TRUE(testing::same_bytes(composed(t, printer.print), testing::read_file(file)));
      }
    }
  }
}

TEST(DrawingPath, DrawWritesTheBytesOfTheComposedPictureInAStyle) {
  testing::scratch_dir dir;
  const std::string file = dir / "t.svg";
  std::mt19937 random(20240612);
  std::uniform_int_distribution<int> size(1, 1000);
  const style look = styled();
  for (const printer_row& printer : printers) {
    for (const auto kind : every_shape_kind) {
      const int n = size(random);
      const tree<int> t = random_shape(random, kind, n);
      SCOPED_TRACE(::testing::Message() << name_of(kind) << " of about " << n << " nodes, " << printer.name
                                        << " labels");
      draw(printer.print, file, t, look);
      ASSERT_TRUE(testing::same_bytes(composed(t, printer.print, look), testing::read_file(file)));
    }
  }
}

TEST(DrawingPath, DrawWritesTheBytesOfTheComposedPictureOfTheEmptyTree) {
  testing::scratch_dir dir;
  const std::string file = dir / "empty.svg";
  draw(decimal, file, tree<int>{});
  EXPECT_TRUE(testing::same_bytes(composed(tree<int>{}, decimal), testing::read_file(file)));
}

}  // namespace
}  // namespace joinery::drawing::drawing_path_test
