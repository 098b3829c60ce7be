// Documents the writer produces must be well-formed XML for a real reader:
// each is written to a temporary file and checked by xmllint.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/svg.hpp"
#include "tree_scene.hpp"

namespace joinery::pictures::xml_test {
namespace {

using testing::edge;
using testing::ink;
using testing::node_top;
using testing::white;
using namespace std::string_literals;

// Builds pictures, renders each to a temporary file and takes xmllint's exit status as the
// verdict. One test covers a small node, a deep tree and a mix of styles; the other feeds hostile
// bytes through font families and labels. Both skip when the tool is absent, since a failed
// command would otherwise read as malformed output.
bool have_xmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

// Whether xmllint accepts the document written by render_svg into a file.
bool well_formed(size size_mm, box view, const picture& p) {
  char pattern[] = "/tmp/joinery-svg-XXXXXX";
  // mkstemp overwrites the X's in place, so the array must be writable and holds the real file
  // name afterwards.
  const int fd = mkstemp(pattern);
  if (fd < 0) return false;
  close(fd);
  {
    // The inner scope closes the stream, flushing the document before xmllint opens it.
    std::ofstream out(pattern, std::ios::binary);
    render_svg(out, size_mm, view, p);
  }
  const std::string command = std::string("xmllint --noout '") + pattern + "'";
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(pattern);
  return ok;
}

TEST(SvgWellFormed, DrawingsAndEveryAttribute) {
  if (!have_xmllint()) GTEST_SKIP() << "xmllint is not installed";
  const box view30{{-15, -15}, {30, 30}};
  EXPECT_TRUE(well_formed({90, 90}, view30, blend(node_top("7", {0, 0}), white())));

  picture tree = white();
  for (int i = 0; i < 3000; ++i) {
    const point at{1.0 * i, -15.0 * (i % 9)};
    // Each round wraps the previous tree, so nesting grows with i; the new node covers its edge,
    // and both cover earlier nodes.
    tree = blend(node_top(std::to_string(i - 1500), at), blend(edge({0, 0}, at), tree));
  }
  // Centres span x 0 to 2999 and y -120 to 0, so the view leaves room for the discs.
  EXPECT_TRUE(well_formed({9090, 450}, {{-15, -135}, {3030, 150}}, tree));

  const path shape = path_circle(path_line(empty_path, {1, 1}), {2, 2}, 1);
  const outline fancy{.width = 2,
                      .cap = line_cap::round,
                      .join = line_join::bevel,
                      .miter_angle = 0,
                      .dashes = dash_pattern{.offset = 1, .lengths = {1, 2}}};
  const picture attributes =
      blend(cut_text(fancy, font("serif", font_slant::oblique, font_weight::bold, 2), "x", solid({1, 0, 0, 0.5})),
            blend(cut_path(fancy, shape, solid({0, 0, 1, 0.25})),
                  moved({1, 2}, moved({3, 4}, cut_path(fill_rule::evenodd, shape, ink())))));
  EXPECT_TRUE(well_formed({90, 90}, view30, attributes));
}

TEST(SvgWellFormed, AnyBytesInTextsAndFamilies) {
  if (!have_xmllint()) GTEST_SKIP() << "xmllint is not installed";
  // The s suffix keeps the leading NUL, and the split literal stops \x82 from absorbing the hex
  // digit b.
  const std::vector<std::string> texts = {
      "<a & \"b\" 'c'>",
      "\0\x01\x08\x0B\x0C\x1F\x7F"s,
      "\t\n\r",
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
      "\xC0\x80\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80\xED\xBF\xBF",
      "\xF4\x90\x80\x80\xF5\x80\xFE\xFF",
      "\x80\xBF\xC3",
      "a\xE2\x82"
      "b\xF0\x9F\x98",
      "]]>",
      "&#0; &lt;",
  };
  picture p = white();
  for (const std::string& text : texts) {
    // Each text serves as both family name and label.
    p = blend(cut_text(font(text, font_slant::normal, font_weight::normal, 1), text, ink()), p);
  }
  EXPECT_TRUE(well_formed({90, 90}, {{-15, -15}, {30, 30}}, p));
}

}  // namespace
}  // namespace joinery::pictures::xml_test
