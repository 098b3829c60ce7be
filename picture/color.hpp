/// \file
/// Colours, held with linear-light components and converted to sRGB only when
/// they are written. A colour is a small aggregate, copied freely; nothing
/// here allocates or throws.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace joinery::pictures {

/// Linear-light red, green, blue and alpha, each in [0, 1].
struct color {
  double r = 0.0;  ///< Red, linear.
  double g = 0.0;  ///< Green, linear.
  double b = 0.0;  ///< Blue, linear.
  double a = 1.0;  ///< Alpha: 1 is opaque.
  /// Memberwise equality of the four components.
  friend constexpr bool operator==(const color&, const color&) = default;
};

/// The opaque grey of sRGB level `level`, stored linear.
[[nodiscard]] color srgb_gray(double level) noexcept;

/// The opaque colour of sRGB levels `red`, `green` and `blue`, each in [0, 1],
/// stored linear, each level as `srgb_gray` converts it: `srgb(l, l, l)` is
/// `srgb_gray(l)`.
[[nodiscard]] color srgb(double red, double green, double blue) noexcept;

/// The text `#RRGGBB` of a colour, in a fixed array: no allocation.
struct color_text {
  std::array<char, 7> bytes;  ///< The seven characters, with no terminating zero.
  /// The text as a view into `bytes`, valid as long as this value.
  [[nodiscard]] std::string_view view() const noexcept { return {bytes.data(), bytes.size()}; }
};

/// The text `#RRGGBB` of a colour's red, green and blue as sRGB levels, each
/// rounded to 0..255 with halves up and written as two upper-case hexadecimal
/// digits; alpha is not part of it. The byte is found among the linear values
/// of the levels between bytes, never by converting back, so a colour made by
/// `srgb` from levels of whole bytes (`srgb(r / 255.0, g / 255.0, b / 255.0)`)
/// is written as exactly those bytes. Components outside [0, 1] are clamped to
/// `00` or `FF`, and a NaN gives `00`.
[[nodiscard]] color_text hex_text(const color& c) noexcept;

}  // namespace joinery::pictures
