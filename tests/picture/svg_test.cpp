#include "picture/svg.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "tree_scene.hpp"

namespace joinery::pictures::svg_test {
namespace {

using testing::edge;
using testing::ink;
using testing::node_top;
using testing::white;

const color black{0.0, 0.0, 0.0, 1.0};
const box view_30{{-15, -15}, {30, 30}};

std::string head(const std::string& w, const std::string& h, const std::string& matrix) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:l=\"http://www.w3.org/1999/xlink\" "
         "version=\"1.1\" width=\"" +
         w + "mm\" height=\"" + h + "mm\" viewBox=\"0 0 " + w + " " + h +
         "\" color-profile=\"auto\" color-interpolation=\"linearRGB\" "
         "color-interpolation-filters=\"linearRGB\">"
         "<g fill=\"none\" stroke-miterlimit=\"9.98123\" transform=\"matrix(" +
         matrix + ")\">";
}

const std::string head_90 = head("90", "90", "3 0 0 -3 45 45");
const std::string end = "</g></svg>";

// The body of a 90 mm document of the 30-unit view: what lies between the
// head and the end.
std::string body_of(const picture& p) {
  const std::string document = svg_document({90, 90}, view_30, p);
  EXPECT_EQ(document.substr(0, head_90.size()), head_90);
  EXPECT_EQ(document.substr(document.size() - end.size()), end);
  return document.substr(head_90.size(), document.size() - head_90.size() - end.size());
}

// The drawing's picture of a tree holding the single key 7, byte for byte.
TEST(SvgDocument, SingleNodeTree) {
  const picture p = blend(node_top("7", {0, 0}), white());
  const std::string expected =
      head_90 +
      "<defs><path id=\"i1\" d=\"M-15 -15L15 -15L15 15L-15 15Z\"/></defs>"
      "<use l:href=\"#i1\" fill=\"#FFFFFF\"/>"
      "<defs><path id=\"i2\" d=\"M3.75 0A 3.75 3.75 0 0 1 -3.75 0A 3.75 3.75 0 0 1 3.75 0Z\"/></defs>"
      "<use l:href=\"#i2\" fill=\"#E6E6E6\"/>"
      "<use l:href=\"#i2\" stroke-width=\"0.46875\" stroke=\"#000000\"/>"
      "<g transform=\"translate(-1.125 -0.9375)\">"
      "<text transform=\"scale(1,-1)\" font-family=\"monospace\" font-style=\"normal\" "
      "font-weight=\"400\" font-size=\"3.75\"  fill=\"#000000\">7</text>"
      "</g>" +
      end;
  EXPECT_EQ(svg_document({90, 90}, view_30, p), expected);
}

// Root 2 at (0, 0) with children 1 at (-8, -15) and 3 at (8, -15), stacked as
// the drawing stacks them: ground, edge 2-1, node 1, edge 2-3, node 3, node 2.
TEST(SvgDocument, ThreeNodeTree) {
  const point p2{0, 0}, p1{-8, -15}, p3{8, -15};
  const picture left = blend(node_top("1", p1), blend(edge(p2, p1), white()));
  const picture right = blend(node_top("3", p3), blend(edge(p2, p3), left));
  const picture p = blend(node_top("2", p2), right);
  const std::string circle_uses =
      "<use l:href=\"#i%\" fill=\"#E6E6E6\"/>"
      "<use l:href=\"#i%\" stroke-width=\"0.46875\" stroke=\"#000000\"/>";
  auto circle = [&](int id, const std::string& data, const std::string& label, const std::string& at) {
    std::string uses = circle_uses;
    for (std::size_t i; (i = uses.find('%')) != std::string::npos;) {
      uses.replace(i, 1, std::to_string(id));
    }
    return "<defs><path id=\"i" + std::to_string(id) + "\" d=\"" + data + "\"/></defs>" + uses +
           "<g transform=\"translate(" + at +
           ")\"><text transform=\"scale(1,-1)\" font-family=\"monospace\" font-style=\"normal\" "
           "font-weight=\"400\" font-size=\"3.75\"  fill=\"#000000\">" +
           label + "</text></g>";
  };
  auto line = [](int id, const std::string& data) {
    const std::string n = std::to_string(id);
    return "<defs><path id=\"i" + n + "\" d=\"" + data + "\"/></defs><use l:href=\"#i" + n +
           "\" stroke-width=\"0.46875\" stroke=\"#000000\"/>";
  };
  const std::string expected =
      head("138", "135", "3 0 0 -3 69 45") +
      "<defs><path id=\"i1\" d=\"M-23 -30L23 -30L23 15L-23 15Z\"/></defs>"
      "<use l:href=\"#i1\" fill=\"#FFFFFF\"/>" +
      line(2, "M0 0L-8 -15") +
      circle(3, "M-4.25 -15A 3.75 3.75 0 0 1 -11.75 -15A 3.75 3.75 0 0 1 -4.25 -15Z", "1", "-9.125 -15.9375") +
      line(4, "M0 0L8 -15") +
      circle(5, "M11.75 -15A 3.75 3.75 0 0 1 4.25 -15A 3.75 3.75 0 0 1 11.75 -15Z", "3", "6.875 -15.9375") +
      circle(6, "M3.75 0A 3.75 3.75 0 0 1 -3.75 0A 3.75 3.75 0 0 1 3.75 0Z", "2", "-1.125 -0.9375") + end;
  EXPECT_EQ(svg_document({138, 135}, {{-23, -30}, {46, 45}}, p), expected);
}

TEST(SvgDocument, WhiteOnly) {
  EXPECT_EQ(body_of(white()),
            "<defs><path id=\"i1\" d=\"M-15 -15L15 -15L15 15L-15 15Z\"/></defs>"
            "<use l:href=\"#i1\" fill=\"#FFFFFF\"/>");
}

struct head_row {
  size size_mm;
  box view;
  std::string expected;
};

TEST(SvgDocument, HeadRows) {
  const head_row rows[] = {
      {{90, 90}, view_30, head_90},
      {{138, 135}, {{-23, -30}, {46, 45}}, head("138", "135", "3 0 0 -3 69 45")},
      {{60, 30}, {{0, 0}, {20, 10}}, head("60", "30", "3 0 0 -3 -0 30")},  // view.x 0 gives -0
      {{100, 50}, {{10, -5}, {50, 100}}, head("100", "50", "2 0 0 -0.5 -20 47.5")},
  };
  for (const head_row& row : rows) {
    const std::string document = svg_document(row.size_mm, row.view, ink());
    EXPECT_EQ(document.substr(0, row.expected.size()), row.expected);
  }
}

struct use_row {
  const char* name;
  area cut;
  color paint;
  std::string attributes;  // what stands between the reference and "/>"
};

// The use element of a cut by each kind of area, paint included.
TEST(SvgDocument, UseElementRows) {
  const use_row rows[] = {
      {"nonzero fill", fill_rule::nonzero, black, " fill=\"#000000\""},
      {"evenodd fill", fill_rule::evenodd, black, " fill-rule=\"evenodd\" fill=\"#000000\""},
      {"translucent fill", fill_rule::nonzero, {1, 1, 1, 0.5}, " fill=\"#FFFFFF\" fill-opacity=\"0.5\""},
      {"default outline", outline{}, black, " stroke=\"#000000\""},
      {"translucent outline", outline{}, {0, 0, 0, 0.25}, " stroke=\"#000000\" stroke-opacity=\"0.25\""},
      {"the drawing's outline", outline{.width = 0.46875}, black, " stroke-width=\"0.46875\" stroke=\"#000000\""},
      {"round cap", outline{.cap = line_cap::round}, black, " stroke-linecap=\"round\" stroke=\"#000000\""},
      {"square cap", outline{.cap = line_cap::square}, black, " stroke-linecap=\"square\" stroke=\"#000000\""},
      {"round join", outline{.join = line_join::round}, black, " stroke-linejoin=\"round\" stroke=\"#000000\""},
      {"bevel join", outline{.join = line_join::bevel}, black, " stroke-linejoin=\"bevel\" stroke=\"#000000\""},
      {"right miter angle", outline{.miter_angle = std::numbers::pi / 2}, black,
       " stroke-miterlimit=\"1.41421\" stroke=\"#000000\""},
      {"zero miter angle is replaced", outline{.miter_angle = 0}, black,
       " stroke-miterlimit=\"2291.83\" stroke=\"#000000\""},
      {"negative miter angle clamps to zero", outline{.miter_angle = -1}, black,
       " stroke-miterlimit=\"2291.83\" stroke=\"#000000\""},
      {"miter angle past pi clamps to pi", outline{.miter_angle = 4}, black,
       " stroke-miterlimit=\"1\" stroke=\"#000000\""},
      {"dashes", outline{.dashes = dash_pattern{.offset = 0, .lengths = {1, 2.5}}}, black,
       " stroke-dasharray=\"1,2.5\" stroke=\"#000000\""},
      {"dashes with an offset", outline{.dashes = dash_pattern{.offset = -0.5, .lengths = {3}}}, black,
       " stroke-dashoffset=\"-0.5\" stroke-dasharray=\"3\" stroke=\"#000000\""},
      {"everything at once",
       outline{.width = 2,
               .cap = line_cap::round,
               .join = line_join::bevel,
               .miter_angle = std::numbers::pi,
               .dashes = dash_pattern{.offset = 1, .lengths = {4, 1, 0.5}}},
       {1, 1, 1, 0.75},
       " stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"bevel\""
       " stroke-miterlimit=\"1\" stroke-dashoffset=\"1\" stroke-dasharray=\"4,1,0.5\""
       " stroke=\"#FFFFFF\" stroke-opacity=\"0.75\""},
  };
  const path shape = path_line(path_start(empty_path, {0, 0}), {1, 1});
  const std::string definition = "<defs><path id=\"i1\" d=\"M0 0L1 1\"/></defs>";
  for (const use_row& row : rows) {
    EXPECT_EQ(body_of(cut_path(row.cut, shape, solid(row.paint))),
              definition + "<use l:href=\"#i1\"" + row.attributes + "/>")
        << row.name;
  }
}

struct text_row {
  const char* name;
  area cut;
  font face;
  std::string text;
  std::string expected;
};

TEST(SvgDocument, TextElementRows) {
  const std::string open = "<text transform=\"scale(1,-1)\" font-family=\"";
  const font mono("monospace", font_slant::normal, font_weight::normal, 3.75);
  const text_row rows[] = {
      {"negative key", fill_rule::nonzero, mono, "-3",
       open + "monospace\" font-style=\"normal\" font-weight=\"400\" font-size=\"3.75\"  "
              "fill=\"#000000\">-3</text>"},
      {"evenodd writes no fill rule", fill_rule::evenodd, mono, "x",
       open + "monospace\" font-style=\"normal\" font-weight=\"400\" font-size=\"3.75\"  "
              "fill=\"#000000\">x</text>"},
      {"italic thin", fill_rule::nonzero, font("serif", font_slant::italic, font_weight::thin, 2), "x",
       open + "serif\" font-style=\"italic\" font-weight=\"100\" font-size=\"2\"  "
              "fill=\"#000000\">x</text>"},
      {"oblique black", fill_rule::nonzero, font("sans", font_slant::oblique, font_weight::black, 0.5), "x",
       open + "sans\" font-style=\"oblique\" font-weight=\"900\" font-size=\"0.5\"  "
              "fill=\"#000000\">x</text>"},
      {"outlined", outline{.width = 0.25, .join = line_join::round}, mono, "x",
       open + "monospace\" font-style=\"normal\" font-weight=\"400\" font-size=\"3.75\"  "
              "stroke-width=\"0.25\" stroke-linejoin=\"round\" stroke=\"#000000\">x</text>"},
      {"escaped text and family", fill_rule::nonzero, font("A&B \"C\"", font_slant::normal, font_weight::bold, 1),
       "<a & 'b'>",
       open + "A&amp;B &quot;C&quot;\" font-style=\"normal\" font-weight=\"700\" "
              "font-size=\"1\"  fill=\"#000000\">&lt;a &amp; 'b'&gt;</text>"},
      {"empty text", fill_rule::nonzero, mono, "",
       open + "monospace\" font-style=\"normal\" font-weight=\"400\" font-size=\"3.75\"  "
              "fill=\"#000000\"></text>"},
  };
  for (const text_row& row : rows) {
    EXPECT_EQ(body_of(cut_text(row.cut, row.face, row.text, ink())), row.expected) << row.name;
  }
}

TEST(SvgDocument, TranslucentText) {
  const font mono("monospace", font_slant::normal, font_weight::normal, 3.75);
  const std::string body = body_of(cut_text(mono, "x", solid({1, 1, 1, 0.5})));
  EXPECT_NE(body.find("  fill=\"#FFFFFF\" fill-opacity=\"0.5\">x</text>"), std::string::npos) << body;
}

TEST(SvgDocument, PathCommands) {
  const path p = path_close(
      path_line(empty_path, {1.5, -2})
          .append(
              arc_to{.large = true, .clockwise = true, .angle = std::numbers::pi / 2, .rx = 1, .ry = 2, .to = {3, 4}}));
  EXPECT_EQ(body_of(cut_path(fill_rule::nonzero, p, ink())),
            "<defs><path id=\"i1\" d=\"M0 0L1.5 -2A 1 2 90 1 0 3 4Z\"/></defs>"
            "<use l:href=\"#i1\" fill=\"#000000\"/>");
}

// The commands of a path are written a block of segments at a time; a path
// of several blocks, and one ending a segment past a block, is written whole.
TEST(SvgDocument, LongPathCommands) {
  for (const int lines : {255, 256, 257, 1000}) {
    path p = path_start(empty_path, {0, 0});
    std::string d = "M0 0";
    for (int i = 1; i < lines; ++i) {
      p = path_line(p, {static_cast<double>(i), -0.5 * i});
      // -0.5 i in "%g" is -i/2, with ".5" for odd i.
      d += "L" + std::to_string(i) + " -" + std::to_string(i / 2) + (i % 2 != 0 ? ".5" : "");
    }
    EXPECT_EQ(body_of(cut_path(fill_rule::nonzero, p, ink())),
              "<defs><path id=\"i1\" d=\"" + d + "\"/></defs><use l:href=\"#i1\" fill=\"#000000\"/>")
        << lines;
  }
}

// Directly nested translations share one group; a blend between them starts
// a new one.
TEST(SvgDocument, NestedTranslations) {
  const picture dot = cut_path(fill_rule::nonzero, path_circle(empty_path, {0, 0}, 1), ink());
  const picture inner = moved({5, 6}, dot);
  const picture p = moved({1, 2}, moved({3, 4}, blend(inner, dot)));
  EXPECT_EQ(body_of(p),
            "<g transform=\"translate(1 2)translate(3 4)\">"
            "<defs><path id=\"i1\" d=\"M1 0A 1 1 0 0 1 -1 0A 1 1 0 0 1 1 0Z\"/></defs>"
            "<use l:href=\"#i1\" fill=\"#000000\"/>"
            "<g transform=\"translate(5 6)\"><use l:href=\"#i1\" fill=\"#000000\"/></g>"
            "</g>");
}

// An uncut solid inside translations covers the view in the translated
// coordinates, and the transform is restored after the group.
TEST(SvgDocument, UncutSolidFollowsTheTransform) {
  const picture p = blend(white(), moved({10, 20}, moved({-1, 0}, solid(black))));
  EXPECT_EQ(body_of(p),
            "<g transform=\"translate(10 20)translate(-1 0)\">"
            "<defs><path id=\"i1\" d=\"M-24 -35L6 -35L6 -5L-24 -5Z\"/></defs>"
            "<use l:href=\"#i1\" fill=\"#000000\"/></g>"
            "<defs><path id=\"i2\" d=\"M-15 -15L15 -15L15 15L-15 15Z\"/></defs>"
            "<use l:href=\"#i2\" fill=\"#FFFFFF\"/>");
}

// Paths are keyed by value: equal circles built apart share one definition,
// so do paths whose coordinates differ only in the sign of zero, and the view
// rectangle is shared with an equal path from the picture.
TEST(SvgDocument, EqualPathsShareOneDefinition) {
  const path square =
      path_close(path_line(path_line(path_line(path_start(empty_path, {-15, -15}), {15, -15}), {15, 15}), {-15, 15}));
  const picture ground = blend(cut_path(fill_rule::evenodd, square, ink()), white());
  const picture circles = blend(cut_path(outline{}, path_circle(empty_path, {1, 0}, 2), ink()),
                                cut_path(fill_rule::nonzero, path_circle(empty_path, {1, 0}, 2), ink()));
  const picture lines = blend(cut_path(outline{}, path_line(path_start(empty_path, {0, 1}), {2, 0}), ink()),
                              cut_path(outline{}, path_line(path_start(empty_path, {-0.0, 1}), {2, -0.0}), ink()));
  EXPECT_EQ(body_of(blend(lines, blend(circles, ground))),
            "<defs><path id=\"i1\" d=\"M-15 -15L15 -15L15 15L-15 15Z\"/></defs>"
            "<use l:href=\"#i1\" fill=\"#FFFFFF\"/>"
            "<use l:href=\"#i1\" fill-rule=\"evenodd\" fill=\"#000000\"/>"
            "<defs><path id=\"i2\" d=\"M3 0A 2 2 0 0 1 -1 0A 2 2 0 0 1 3 0Z\"/></defs>"
            "<use l:href=\"#i2\" fill=\"#000000\"/>"
            "<use l:href=\"#i2\" stroke=\"#000000\"/>"
            "<defs><path id=\"i3\" d=\"M-0 1L2 -0\"/></defs>"
            "<use l:href=\"#i3\" stroke=\"#000000\"/>"
            "<use l:href=\"#i3\" stroke=\"#000000\"/>");
}

// The writer keeps circles and edges in a shorter form than other paths, and
// remembers the last path it defined. Neither may change what counts as
// equal: a circle and an edge are matched by value against paths that have
// their numbers but not their exact bits (-0 for 0, so kept in the general
// form), a change of any flag, radius or point is a new path, and a path with
// a NaN is defined anew each time, even when the same path is cut twice in a
// row. Each row cuts `first` and then `second`; `shared` says whether the
// second use refers to the first definition.
path circle_by_segments(point start, double far_x, double r, double last_y, bool large) {
  const segment segments[] = {
      subpath_start{start},
      arc_to{.large = large, .clockwise = false, .angle = 0.0, .rx = r, .ry = r, .to = {far_x, start.y}},
      arc_to{.large = false, .clockwise = false, .angle = 0.0, .rx = r, .ry = r, .to = {start.x, last_y}},
      close_subpath{}};
  return empty_path.append(segments);
}

struct sharing_row {
  const char* name;
  path first;
  path second;
  bool shared;
};

// An edge from (x, y) to (1, 0.5).
path edge_from(double x, double y) { return path_line(path_start(empty_path, {x, y}), {1, 0.5}); }

TEST(SvgDocument, CompactPathsAreMatchedByValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const path circle = path_circle(empty_path, {1, 0}, 2);
  const path nan_circle = path_circle(empty_path, {nan, 0}, 2);
  const path edge_path = path_line(path_start(empty_path, {0, 1}), {2, 0});
  const sharing_row rows[] = {
      {"a circle built twice", circle, path_circle(empty_path, {1, 0}, 2), true},
      {"a circle built segment by segment", circle, circle_by_segments({3, 0}, -1, 2, 0, false), true},
      {"a circle, then with -0 for 0", circle, circle_by_segments({3, -0.0}, -1, 2, 0, false), true},
      {"with -0 for 0, then a circle", circle_by_segments({3, 0}, -1, 2, -0.0, false), circle, true},
      {"a circle, then a large arc", circle, circle_by_segments({3, 0}, -1, 2, 0, true), false},
      {"a circle, then another far side", circle, circle_by_segments({3, 0}, -1.5, 2, 0, false), false},
      {"a circle, then another radius", circle, path_circle(empty_path, {1, 0}, 2.5), false},
      {"a circle, then it moved", circle, path_circle(empty_path, {1, 0.5}, 2), false},
      {"a circle, then without its close", circle, path_circle(empty_path, {1, 0}, 2).append(line_to{{3, 0}}), false},
      {"a NaN circle cut twice", nan_circle, nan_circle, false},
      {"a NaN circle built twice", nan_circle, path_circle(empty_path, {nan, 0}, 2), false},
      {"an edge cut twice", edge_path, edge_path, true},
      {"an edge, then with -0 for 0", edge_path, path_line(path_start(empty_path, {-0.0, 1}), {2, -0.0}), true},
      {"an edge, then reversed", edge_path, path_line(path_start(empty_path, {2, 0}), {0, 1}), false},
      {"an edge, then two starts", edge_path, path_start(path_start(empty_path, {0, 1}), {2, 0}), false},
      // Numbers that are whole quarters with 32-bit multiples are kept as
      // those multiples, and all others in full; either way a path matches
      // exactly its equals.
      {"a circle off the quarters built twice", path_circle(empty_path, {0.1, 0}, 2),
       path_circle(empty_path, {0.1, 0}, 2), true},
      {"a circle, then moved by less than a quarter", circle, path_circle(empty_path, {1 + 0x1p-40, 0}, 2), false},
      {"a circle, then a radius off the quarters", circle, path_circle(empty_path, {1, 0}, 2 + 0x1p-30), false},
      {"an edge at the largest multiples", edge_from(536870911.75, -536870912), edge_from(536870911.75, -536870912),
       true},
      {"an edge a quarter past them, twice", edge_from(536870912, -536870912.25), edge_from(536870912, -536870912.25),
       true},
      {"an edge at 2^30, then at 0", edge_from(0x1p30, 1), edge_from(0, 1), false},
      {"an edge at 0, then at -2^30", edge_from(0, 1), edge_from(-0x1p30, 1), false},
      {"an edge at 2^61, then at 0", edge_from(0x1p61, 1), edge_from(0, 1), false},
      {"an infinite edge cut twice", edge_from(std::numeric_limits<double>::infinity(), 1),
       edge_from(std::numeric_limits<double>::infinity(), 1), true},
  };
  for (const sharing_row& row : rows) {
    const std::string body = body_of(
        blend(cut_path(outline{}, row.second, ink()), blend(cut_path(fill_rule::nonzero, row.first, ink()), white())));
    // i1 is the view's rectangle, i2 the first path.
    EXPECT_NE(body.find("<use l:href=\"#i2\" fill="), std::string::npos) << row.name << body;
    EXPECT_EQ(body.find("<path id=\"i3\"") == std::string::npos, row.shared) << row.name << body;
    EXPECT_EQ(body.find("<use l:href=\"#i2\" stroke=") != std::string::npos, row.shared) << row.name << body;
  }
}

// The writer keeps the texts of recent use and text elements by the cut,
// colour and font they were made for. The keys must be compared bit for bit:
// -0 and 0 are equal numbers written differently, so an element for one may
// not take the text made for the other. Each row writes the element for one
// sign of zero and then for the other, in both orders; `lead` is what the
// first element writes before itself, and `plus` and `minus` are the texts of
// the element for 0 and -0, as each is written alone.
struct signed_zero_row {
  const char* name;
  std::function<picture(double)> element;
  std::string lead;
  std::string plus;
  std::string minus;
};

TEST(SvgDocument, CachedElementTextsTellTheSignOfZero) {
  const path shape = path_line(path_start(empty_path, {0, 0}), {1, 1});
  const std::string definition = "<defs><path id=\"i1\" d=\"M0 0L1 1\"/></defs>";
  const font mono("monospace", font_slant::normal, font_weight::normal, 3.75);
  const std::string text_open =
      "<text transform=\"scale(1,-1)\" font-family=\"monospace\" font-style=\"normal\" font-weight=\"400\" ";
  const auto use = [](const std::string& attributes) { return "<use l:href=\"#i1\"" + attributes + "/>"; };
  const signed_zero_row rows[] = {
      {"fill alpha",
       [&](double v) {
         return cut_path(fill_rule::nonzero, shape, solid({0, 0, 0, v}));
       },
       definition, use(" fill=\"#000000\" fill-opacity=\"0\""), use(" fill=\"#000000\" fill-opacity=\"-0\"")},
      {"stroke alpha",
       [&](double v) {
         return cut_path(outline{}, shape, solid({0, 0, 0, v}));
       },
       definition, use(" stroke=\"#000000\" stroke-opacity=\"0\""), use(" stroke=\"#000000\" stroke-opacity=\"-0\"")},
      {"outline width", [&](double v) { return cut_path(outline{.width = v}, shape, ink()); }, definition,
       use(" stroke-width=\"0\" stroke=\"#000000\""), use(" stroke-width=\"-0\" stroke=\"#000000\"")},
      {"dash length",
       [&](double v) {
         return cut_path(outline{.dashes = dash_pattern{.offset = 0, .lengths = {1, v}}}, shape, ink());
       },
       definition, use(" stroke-dasharray=\"1,0\" stroke=\"#000000\""),
       use(" stroke-dasharray=\"1,-0\" stroke=\"#000000\"")},
      {"font size",
       [&](double v) { return cut_text(font("monospace", font_slant::normal, font_weight::normal, v), "x", ink()); },
       "", text_open + "font-size=\"0\"  fill=\"#000000\">x</text>",
       text_open + "font-size=\"-0\"  fill=\"#000000\">x</text>"},
      {"text alpha",
       [&](double v) {
         return cut_text(mono, "x", solid({0, 0, 0, v}));
       },
       "", text_open + "font-size=\"3.75\"  fill=\"#000000\" fill-opacity=\"0\">x</text>",
       text_open + "font-size=\"3.75\"  fill=\"#000000\" fill-opacity=\"-0\">x</text>"},
      {"text outline width", [&](double v) { return cut_text(outline{.width = v}, mono, "x", ink()); }, "",
       text_open + "font-size=\"3.75\"  stroke-width=\"0\" stroke=\"#000000\">x</text>",
       text_open + "font-size=\"3.75\"  stroke-width=\"-0\" stroke=\"#000000\">x</text>"},
  };
  for (const signed_zero_row& row : rows) {
    EXPECT_EQ(body_of(row.element(0.0)), row.lead + row.plus) << row.name;
    EXPECT_EQ(body_of(row.element(-0.0)), row.lead + row.minus) << row.name;
    EXPECT_EQ(body_of(blend(row.element(-0.0), row.element(0.0))), row.lead + row.plus + row.minus) << row.name;
    EXPECT_EQ(body_of(blend(row.element(0.0), row.element(-0.0))), row.lead + row.minus + row.plus) << row.name;
  }
}

// The document depends on the picture's value alone: written twice, or built
// twice from scratch, it is the same text.
TEST(SvgDocument, Deterministic) {
  auto build = [] {
    picture p = white();
    for (int i = 0; i < 200; ++i) {
      const point at{1.0 * (i % 17), -15.0 * (i % 5)};
      p = blend(node_top(std::to_string(i), at), blend(edge({0, 0}, at), p));
    }
    return p;
  };
  const picture first = build();
  const box view{{-15, -75}, {46, 90}};
  const std::string once = svg_document({138, 270}, view, first);
  EXPECT_EQ(svg_document({138, 270}, view, first), once);
  EXPECT_EQ(svg_document({138, 270}, view, build()), once);
}

TEST(SvgDocument, CutsOfAnythingButASolidAreRefused) {
  const picture inner = cut_path(fill_rule::nonzero, path_circle(empty_path, {0, 0}, 1), ink());
  const font mono("monospace", font_slant::normal, font_weight::normal, 1);
  EXPECT_THROW((void)svg_document({90, 90}, view_30, cut_path(fill_rule::nonzero, empty_path, inner)),
               std::invalid_argument);
  EXPECT_THROW((void)svg_document({90, 90}, view_30, cut_text(mono, "x", blend(ink(), ink()))), std::invalid_argument);
}

}  // namespace
}  // namespace joinery::pictures::svg_test
