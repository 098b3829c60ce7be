#include "picture/color.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace joinery::pictures::color_test {
namespace {

TEST(ColorText, Rows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<color, const char*> rows[] = {
      {srgb_gray(0.9), "#E6E6E6"},        // converts back to 0.9: 229.5 rounds up
      {{1.0, 1.0, 1.0, 1.0}, "#FFFFFF"},  // 254.99999999999997 rounds to 255
      {{0.0, 0.0, 0.0, 1.0}, "#000000"},
      {srgb_gray(0.2), "#333333"},
      {srgb_gray(0.02), "#050505"},             // below the linear segment's end, both ways
      {{0.002, 0.002, 0.002, 1.0}, "#070707"},  // 12.92 x 0.002 x 255 = 6.59
      {{1.0, 0.0, 0.0, 1.0}, "#FF0000"},
      {{0.0, 0.5, 1.0, 1.0}, "#00BCFF"},   // 187.516 on the power segment
      {{1.0, 1.0, 1.0, 0.25}, "#FFFFFF"},  // alpha is not part of the text
      {{2.0, -1.0, nan, 1.0}, "#FF0000"},  // out of range: clamped
      {srgb(0.2, 0.4, 0.6), "#336699"},    // sRGB levels in, the same levels out
      {srgb(0.68, 0.85, 0.9), "#ADD9E6"},
  };
  for (const auto& [c, text] : rows) {
    EXPECT_EQ(hex_text(c).view(), text) << c.r << " " << c.g << " " << c.b;
  }
}

// A colour given as sRGB bytes, as a "#RRGGBB" of the tool's, is written as
// those very bytes, whatever rounding the way to linear and back would make.
TEST(ColorText, GivesBackEveryByteLevel) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (unsigned b = 0; b < 256; ++b) {
    const double level = b / 255.0;
    const std::string two{digits[b >> 4], digits[b & 15]};
    EXPECT_EQ(hex_text(srgb(level, 0.0, 1.0)).view(), "#" + two + "00FF") << b;
    EXPECT_EQ(hex_text(srgb_gray(level)).view(), "#" + two + two + two) << b;
  }
}

TEST(SrgbGray, IsOpaqueAndGrey) {
  const color c = srgb_gray(0.5);
  EXPECT_EQ(c.r, c.g);
  EXPECT_EQ(c.g, c.b);
  EXPECT_EQ(c.a, 1.0);
  EXPECT_NEAR(c.r, 0.214041, 1e-6);
}

}  // namespace
}  // namespace joinery::pictures::color_test
