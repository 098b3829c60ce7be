// A style's colours, sizes and scale as they appear in the document, the
// width a fitted document takes, and the styles refused before anything is
// printed or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document_reading.hpp"
#include "draw/draw.hpp"
#include "scratch.hpp"
#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::drawing::style_test {
namespace {

using testing::parse_shape;

std::string decimal(int k) { return std::to_string(k); }

// One setting changed on an otherwise default style, so that a missing piece points at that
// setting alone.
struct look_row {
  const char* name;
  std::function<void(style&)> change;
  std::vector<std::string> pieces;  // each appears in the document of (1 2 3)
};

TEST(Style, ColoursSizesAndScaleAppearInTheDocument) {
  // The pieces are exact output text, worked out by hand. For the fill, 0.2, 0.4 and 0.6 of 255
  // are 51, 102 and 153, written 33, 66 and 99. For the fitted width, the 46 by 45 view stretched
  // to 100 mm is 100 * 45 / 46 = 97.8261 mm high.
  const look_row rows[] = {
      {"fill", [](style& s) { s.fill = pictures::srgb(0.2, 0.4, 0.6); }, {"fill=\"#336699\"/><use"}},
      {"ink",
       [](style& s) {
         // Ink colours both the strokes and the labels, so the row looks for it in each.
         s.ink = {0.0, 0.0, 1.0, 1.0};
       },
       {"stroke=\"#0000FF\"", "font-size=\"3.75\"  fill=\"#0000FF\">2</text>"}},
      {"background",
       [](style& s) {
         // The piece runs from the end of the definitions into what directly follows them, so red
         // elsewhere in the document would not satisfy it.
         s.background = {1.0, 0.0, 0.0, 1.0};
       },
       {"Z\"/></defs><use l:href=\"#i1\" fill=\"#FF0000\"/>"}},
      // The circle of 3, at (8, -15).
      {"radius", [](style& s) { s.radius = 5; }, {"d=\"M13 -15A 5 5 0 0 1 3 -15A 5 5 0 0 1 13 -15Z\""}},
      // A byte advances 0.6 x 6 and the baseline drops 6 / 4.
      {"font size", [](style& s) { s.font_size = 6; }, {"font-size=\"6\"", "translate(-1.8 -1.5)"}},
      {"stroke width", [](style& s) { s.stroke_width = 0.8; }, {"stroke-width=\"0.8\" stroke=\"#000000\""}},
      // The view is 46 x 45.
      {"scale", [](style& s) { s.millimetres_per_unit = 2; }, {"width=\"92mm\" height=\"90mm\" viewBox=\"0 0 92 90\""}},
      {"fitted width", [](style& s) { s.fit_width_mm = 100; }, {"width=\"100mm\" height=\"97.8261mm\""}},
  };
  for (const look_row& row : rows) {
    style s;
    row.change(s);
    const std::string document = draw_to_string(decimal, parse_shape("(1 2 3)"), s);
    for (const std::string& piece : row.pieces)
      EXPECT_NE(document.find(piece), std::string::npos) << row.name << ": " << piece;
  }
}

TEST(Style, FittedDocumentsTakeTheWidthAndKeepTheirProportions) {
  tree<int> large;
  // 7919 shares no factor with 500, so the products modulo 500 take each key from 0 to 499 once,
  // in scattered order: 0, 419, 338 and so on. A multiplier with a common factor would repeat keys
  // and leave others out.
  for (int k = 0; k < 500; ++k) large = add((k * 7919) % 500, large);
  const struct {
    const char* name;
    tree<int> t;
    double width_mm;
  } rows[] = {
      {"empty", {}, 50},
      {"one node", parse_shape("7"), 210},
      {"three", parse_shape("(1 2 3)"), 0.5},
      {"500 nodes", large, 180},
  };
  for (const auto& row : rows) {
    style s;
    s.fit_width_mm = row.width_mm;
    const reading::document_view v = reading::view_of(draw_to_string(decimal, row.t, s));
    EXPECT_DOUBLE_EQ(v.width_mm, row.width_mm) << row.name;
    // Both sides come from numbers rounded when written, so the proportions are compared with a
    // tolerance rather than exactly.
    EXPECT_NEAR(v.height_mm / v.width_mm, v.h / v.w, 1e-5) << row.name;
    // Fitting changes the scale alone, never the view.
    const reading::document_view plain = reading::view_of(draw_to_string(decimal, row.t));
    // The matrix is written to six digits.
    EXPECT_NEAR(v.min_x, plain.min_x, 1e-5 * plain.w) << row.name;
    // The tolerance grows with the view, so one node and 500 nodes are held to the same relative
    // precision.
    EXPECT_NEAR(v.w, plain.w, 1e-5 * plain.w) << row.name;
  }
}

struct measure_row {
  const char* name;
  const char* label;
  const char* by_bytes;    // where the label starts, as the document moves it
  const char* by_columns;  // the same when the style counts display columns
};

// A one-node tree at (0, 0), whose label starts half its width to the left:
// 1.125 a byte, or 1.125 a column on display.
TEST(Style, LabelsAreCentredByTheirMeasuredWidth) {
  const measure_row rows[] = {
      {"ascii", "pear", "translate(-4.5 -0.9375)", "translate(-4.5 -0.9375)"},
      {"accented", "caf\u00e9", "translate(-5.625 -0.9375)", "translate(-4.5 -0.9375)"},
      {"wide", "\u6771\u4eac", "translate(-6.75 -0.9375)", "translate(-4.5 -0.9375)"},
      {"combining mark", "e\u0301", "translate(-3.375 -0.9375)", "translate(-1.125 -0.9375)"},
      {"wide emoji", "\U0001F333", "translate(-4.5 -0.9375)", "translate(-2.25 -0.9375)"},
      {"bytes of no character", "a\xff\xfe", "translate(-3.375 -0.9375)", "translate(-3.375 -0.9375)"},
  };
  const auto same = [](const std::string& k) { return k; };
  for (const measure_row& row : rows) {
    const tree<std::string> t = add(std::string(row.label), tree<std::string>{});
    style s;
    const std::string by_bytes = draw_to_string(same, t, s);
    EXPECT_NE(by_bytes.find(row.by_bytes), std::string::npos) << row.name;
    s.label_width = label_measure::display_columns;
    const std::string by_columns = draw_to_string(same, t, s);
    EXPECT_NE(by_columns.find(row.by_columns), std::string::npos) << row.name;
    if (std::string_view(row.by_bytes) == row.by_columns) {
      EXPECT_EQ(by_bytes, by_columns) << row.name << ": the same measure, the same bytes";
    }
  }
}

// With labels fitted, a label's room is its measured width: eight wide
// characters take 16 columns, not 24 bytes, and the view half as much
// again as the label, an advance to either side.
TEST(Style, FittedLabelsTakeTheRoomOfTheirMeasuredWidth) {
  const tree<std::string> t = add(std::string("\u6771\u4eac\u6771\u4eac\u6771\u4eac\u6771\u4eac"), tree<std::string>{});
  style s;
  s.spacing_fits_labels = true;
  const auto same = [](const std::string& k) { return k; };
  EXPECT_NE(draw_to_string(same, t, s).find("width=\"175.5mm\""), std::string::npos);
  s.label_width = label_measure::display_columns;
  EXPECT_NE(draw_to_string(same, t, s).find("width=\"121.5mm\""), std::string::npos);
}

struct refused_row {
  std::function<void(style&)> change;
  const char* message;
};

TEST(Style, RefusesSizesScalesAndColoursOutOfRangeBeforeAnythingIsPrinted) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const refused_row rows[] = {
      {[](style& s) { s.millimetres_per_unit = 0; },
       "style: millimetres_per_unit must be a number above 0 and at most 1e6"},
      {[=](style& s) { s.millimetres_per_unit = inf; },
       "style: millimetres_per_unit must be a number above 0 and at most 1e6"},
      // A scale or a width whose document would be of no finite size.
      {[](style& s) { s.millimetres_per_unit = 1e308; },
       "style: millimetres_per_unit must be a number above 0 and at most 1e6"},
      {[](style& s) { s.fit_width_mm = 1.7e308; }, "style: fit_width_mm must be a number above 0 and at most 1e6"},
      {[](style& s) { s.radius = -1; }, "style: radius must be a number from 0 to 1e6"},
      {[=](style& s) { s.font_size = nan; }, "style: font_size must be a number from 0 to 1e6"},
      {[](style& s) { s.stroke_width = 2e6; }, "style: stroke_width must be a number from 0 to 1e6"},
      {[](style& s) { s.fit_width_mm = -210; }, "style: fit_width_mm must be a number above 0 and at most 1e6"},
      {[](style& s) { s.fill.g = 1.5; }, "style: fill must be a colour whose components are from 0 to 1"},
      {[=](style& s) { s.ink.a = nan; }, "style: ink must be a colour whose components are from 0 to 1"},
      {[](style& s) { s.background.r = -0.1; }, "style: background must be a colour whose components are from 0 to 1"},
      {[](style& s) { s.shared_fill.b = 2; }, "style: shared_fill must be a colour whose components are from 0 to 1"},
      {[](style& s) { s.red_fill.r = 1.25; }, "style: red_fill must be a colour whose components are from 0 to 1"},
      {[=](style& s) { s.black_fill.g = nan; }, "style: black_fill must be a colour whose components are from 0 to 1"},
      {[=](style& s) { s.annotation_size = inf; }, "style: annotation_size must be a number from 0 to 1e6"},
  };
  testing::scratch_dir dir;
  const std::string file = dir / "refused.svg";
  for (const refused_row& row : rows) {
    style s;
    row.change(s);
    int printed = 0;
    const auto printer = [&](int k) {
      ++printed;
      return decimal(k);
    };
    try {
      draw(printer, file, parse_shape("(1 2 3)"), s);
      ADD_FAILURE() << "not refused: " << row.message;
    } catch (const style_error& refusal) {
      EXPECT_STREQ(refusal.what(), row.message);
      EXPECT_EQ("style: " + refusal.member() + " must be " + refusal.rule(), row.message);
    }
    EXPECT_THROW((void)draw_versions_to_string(printer, {parse_shape("1")}, s), std::invalid_argument) << row.message;
    EXPECT_EQ(printed, 0) << row.message;
    EXPECT_FALSE(std::filesystem::exists(file)) << row.message;
  }
  EXPECT_NO_THROW(check_style(style{}));
}

}  // namespace
}  // namespace joinery::drawing::style_test
