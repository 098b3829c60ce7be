#include "style.hpp"

#include <utility>

namespace joinery::drawing {
namespace {

[[noreturn]] void refuse(const char* member, const char* rule) { throw style_error(member, rule); }

void check_size(double value, const char* member) {
  // Written so that a NaN fails too.
  if (!(value >= 0.0 && value <= largest_style_size)) refuse(member, "a number from 0 to 1e6");
}

// A scale, or a width fitted: with the sizes bounded, a bound here keeps
// every document's size finite, however large the tree.
void check_scale(double value, const char* member) {
  if (!(value > 0.0 && value <= largest_style_size)) refuse(member, "a number above 0 and at most 1e6");
}

void check_color(const pictures::color& c, const char* member) {
  for (const double component : {c.r, c.g, c.b, c.a}) {
    // Both ends are allowed, so an alpha of 0 passes; the message names the colour, not the
    // component.
    if (!(component >= 0.0 && component <= 1.0)) refuse(member, "a colour whose components are from 0 to 1");
  }
}

}  // namespace

style_error::style_error(std::string member, std::string rule)
    : std::invalid_argument("style: " + member + " must be " + rule),
      member_(std::move(member)),
      rule_(std::move(rule)) {}

void check_style(const style& s) {
  check_scale(s.millimetres_per_unit, "millimetres_per_unit");
  check_size(s.radius, "radius");
  check_size(s.font_size, "font_size");
  check_size(s.stroke_width, "stroke_width");
  check_color(s.fill, "fill");
  check_color(s.ink, "ink");
  check_color(s.background, "background");
  if (s.fit_width_mm) check_scale(*s.fit_width_mm, "fit_width_mm");
  check_color(s.shared_fill, "shared_fill");
  if (s.fold_depth && *s.fold_depth == 0) refuse("fold_depth", "a whole number of rows from 1 up");
  check_color(s.red_fill, "red_fill");
  check_color(s.black_fill, "black_fill");
  check_size(s.annotation_size, "annotation_size");
}

}  // namespace joinery::drawing
