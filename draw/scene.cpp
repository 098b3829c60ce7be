#include "scene.hpp"

#include <cmath>

namespace joinery::drawing {
namespace {

using pictures::picture;
using pictures::point;

// Labels are set in a monospace font whose glyphs advance 0.6 of its size.
constexpr double label_size = 3.75;
constexpr double label_advance = 0.6 * label_size;
constexpr double label_drop = label_size / 4;
constexpr double millimetres_per_unit = 3.0;

}  // namespace

const picture& node_fill() {
  static const picture fill = pictures::solid(pictures::srgb_gray(0.9));
  return fill;
}

const picture& ink() {
  static const picture black = pictures::solid({0.0, 0.0, 0.0, 1.0});
  return black;
}

const pictures::area& stroke() {
  static const pictures::area outline = pictures::outline{
      stroke_width, pictures::line_cap::butt, pictures::line_join::miter, pictures::default_miter_angle, std::nullopt};
  return outline;
}

const pictures::font& label_font() {
  static const pictures::font font("monospace", pictures::font_slant::normal, pictures::font_weight::normal,
                                   label_size);
  return font;
}

picture mk_circle(point centre) { return mk_circle(centre, node_fill()); }

picture mk_circle(point centre, picture fill) {
  const pictures::path circle = pictures::path_circle(pictures::empty_path, centre, radius);
  return pictures::blend(pictures::cut_path(stroke(), circle, ink()),
                         pictures::cut_path(pictures::fill_rule::nonzero, circle, std::move(fill)));
}

picture line(point from, point to) { return line(from, to, ink()); }

picture line(point from, point to, picture paint) {
  // The segments path_line(path_start(empty_path, from), to) gives, made in
  // one allocation rather than two: a drawing makes one edge per node.
  const pictures::segment segments[] = {pictures::subpath_start{from}, pictures::line_to{to}};
  return pictures::cut_path(stroke(), pictures::empty_path.append(segments), std::move(paint));
}

picture text(std::string label, point at) { return text(std::move(label), at, ink()); }

picture text(std::string label, point at, picture paint) {
  const double bytes = static_cast<double>(label.size());
  const pictures::vector start{at.x - label_advance * bytes * 0.5, at.y - label_drop};
  return pictures::moved(
      start, pictures::cut_text(pictures::fill_rule::nonzero, label_font(), std::move(label), std::move(paint)));
}

namespace detail {

picture white_ground() { return pictures::solid({1.0, 1.0, 1.0, 1.0}); }

framing frame(bounds extent) {
  // An empty tree has no node to frame: it is shown as the ground under
  // the view of a single node at the origin, so that every number written
  // stays finite.
  if (!std::isfinite(extent.min_x)) extent = {0.0, 0.0, 0.0, 0.0};
  extent.min_x -= margin;
  extent.max_x += margin;
  extent.min_y -= margin;
  extent.max_y += margin;
  const double w = extent.max_x - extent.min_x;
  const double h = extent.max_y - extent.min_y;
  return {{millimetres_per_unit * w, millimetres_per_unit * h}, {{extent.min_x, extent.min_y}, {w, h}}};
}

}  // namespace detail

}  // namespace joinery::drawing
