#include "color.hpp"

#include <cmath>
#include <cstddef>

namespace joinery::pictures {

namespace {

// One sRGB level as a linear component. The reciprocals are taken as
// doubles first and then multiplied, which is what makes srgb_gray(0.9)
// convert back to exactly 0.9.
double linear_of(double level) noexcept {
  return level <= 0.04045 ? level * (1.0 / 12.92) : std::pow((level + 0.055) * (1.0 / 1.055), 2.4);
}

}  // namespace

color srgb_gray(double level) noexcept {
  const double linear = linear_of(level);
  return {linear, linear, linear, 1.0};
}

color srgb(double red, double green, double blue) noexcept {
  return {linear_of(red), linear_of(green), linear_of(blue), 1.0};
}

namespace {

// One linear component as an sRGB byte value.
unsigned srgb_byte(double c) noexcept {
  // The exponent is the double nearest 1/2.4.
  const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 0.4166666666666667) - 0.055;
  const double n = std::round(255.0 * s);
  // Written this way round so that a NaN component ends at 0 too.
  if (!(n > 0.0)) return 0;
  if (n > 255.0) return 255;
  return static_cast<unsigned>(n);
}

}  // namespace

color_text hex_text(const color& c) noexcept {
  static constexpr char digits[] = "0123456789ABCDEF";
  color_text text{};
  text.bytes[0] = '#';
  const unsigned values[3] = {srgb_byte(c.r), srgb_byte(c.g), srgb_byte(c.b)};
  for (std::size_t i = 0; i < 3; ++i) {
    text.bytes[1 + 2 * i] = digits[values[i] >> 4];
    text.bytes[2 + 2 * i] = digits[values[i] & 15];
  }
  return text;
}

}  // namespace joinery::pictures
