/*
 * Turns the tool's drawing options into a style of the library and has the library judge it, so
 * that a refused option is reported at a place on the command line before input is read or a
 * picture drawn.
 */
#include "picture.hpp"

#include <stdexcept>

namespace joinery::tool {

namespace {

// The divisor is a double: a channel of 51 gives 0.2 and one of 255 gives 1.0.
pictures::color linear(const colour& c) { return pictures::srgb(c.red / 255.0, c.green / 255.0, c.blue / 255.0); }

}  // namespace

drawing::style library_style(const drawing_options& options) {
  drawing::style s;
  if (options.millimetres_per_unit) s.millimetres_per_unit = *options.millimetres_per_unit;
  if (options.radius) s.radius = *options.radius;
  if (options.font_size) s.font_size = *options.font_size;
  if (options.stroke_width) s.stroke_width = *options.stroke_width;
  if (options.fill) s.fill = linear(*options.fill);
  if (options.ink) s.ink = linear(*options.ink);
  if (options.background) s.background = linear(*options.background);
  if (options.shared_fill) s.shared_fill = linear(*options.shared_fill);
  s.spacing_fits_labels = options.spacing_fits_labels;
  s.fit_width_mm = options.fit_width_mm;
  return s;
}

void check_drawing_options(const drawing_options& options) {
  try {
    drawing::check_style(library_style(options));
  } catch (const std::invalid_argument& refused) {
    // The error stands at the first drawing option given, which need not be the one refused.
    const place at = options.first_given ? options.first_given->second : place{};
    throw origin{command_line_name, at}.error(refused.what());
  }
}

}  // namespace joinery::tool
