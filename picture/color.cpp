#include "color.hpp"

#include <algorithm>
#include <array>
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

// The linear components at which the written byte steps up: the k-th is the
// linear value of the sRGB level (k + 0.5) / 255, made as srgb makes colours.
// A component is written as the number of steps at or below it, which is its
// sRGB level rounded to a byte, halves up, found by comparing linear values
// rather than by converting back: so a colour made from a byte's level,
// srgb(b / 255.0, ...), is written as exactly that byte, with no rounding of
// the way back to go wrong.
const std::array<double, 255>& byte_steps() {
  static const std::array<double, 255> steps = [] {
    std::array<double, 255> made{};
    for (std::size_t k = 0; k < made.size(); ++k) made[k] = linear_of((static_cast<double>(k) + 0.5) / 255.0);
    return made;
  }();
  return steps;
}

// One linear component as an sRGB byte value.
unsigned srgb_byte(double c) noexcept {
  const std::array<double, 255>& steps = byte_steps();
  // Written this way round so that a NaN component ends at 0 too.
  if (!(c >= steps.front())) return 0;
  return static_cast<unsigned>(std::upper_bound(steps.begin(), steps.end(), c) - steps.begin());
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
