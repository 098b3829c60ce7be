#include "scene.hpp"

#include <cmath>

#include "../picture/number.hpp"
#include "detail/display_width.hpp"
#include "layout.hpp"

namespace joinery::drawing {
namespace {

using pictures::picture;
using pictures::point;

// Labels are set in a monospace font whose glyphs advance 0.6 of its size.
constexpr double advance_per_size = 0.6;

// A shared record's ring, on a disc that shows its record's colour, is this
// many strokes wide.
constexpr double shared_ring_strokes = 3.0;

// A separation larger than this is taken as this: far beyond any drawing,
// and small enough that positions summed over millions of nodes stay exact.
constexpr double largest_separation = 1099511627776.0;  // 2^40

}  // namespace

const picture& node_fill() { return default_pens().fill(); }
const picture& ink() { return default_pens().ink(); }
const pictures::area& stroke() { return default_pens().stroke(); }
const pictures::font& label_font() { return default_pens().font(); }

picture mk_circle(point centre) { return default_pens().node(centre, node_fill()); }
picture mk_circle(point centre, picture fill) { return default_pens().node(centre, fill); }
picture line(point from, point to) { return default_pens().edge(from, to); }
picture line(point from, point to, picture paint) { return default_pens().edge(from, to, paint); }
picture text(std::string label, point at) { return default_pens().label(std::move(label), at); }
picture text(std::string label, point at, picture paint) { return default_pens().label(std::move(label), at, paint); }

pens::pens(const style& s)
    : fill_(pictures::solid(s.fill)),
      shared_fill_(pictures::solid(s.shared_fill)),
      ink_(pictures::solid(s.ink)),
      background_(s.background),
      stroke_(pictures::outline{s.stroke_width, pictures::line_cap::butt, pictures::line_join::miter,
                                pictures::default_miter_angle, std::nullopt}),
      font_("monospace", pictures::font_slant::normal, pictures::font_weight::normal, s.font_size),
      red_fill_(pictures::solid(s.red_fill)),
      black_fill_(pictures::solid(s.black_fill)),
      on_colour_(pictures::solid(s.background)),
      shared_ring_(pictures::outline{shared_ring_strokes * s.stroke_width, pictures::line_cap::butt,
                                     pictures::line_join::miter, pictures::default_miter_angle, std::nullopt}),
      annotation_font_("monospace", pictures::font_slant::normal, pictures::font_weight::normal, s.annotation_size),
      radius_(s.radius),
      advance_(advance_per_size * s.font_size),
      drop_(s.font_size / 4),
      disc_width_(2 * s.radius + s.stroke_width),
      reach_y_(std::max({margin, disc_width_, s.font_size + advance_})),
      annotation_advance_(advance_per_size * s.annotation_size),
      fits_labels_(s.spacing_fits_labels),
      measure_(s.label_width) {}

picture pens::node(point centre, const picture& fill) const {
  const pictures::path circle = pictures::path_circle(pictures::empty_path, centre, radius_);
  return pictures::blend(pictures::cut_path(stroke_, circle, ink_),
                         pictures::cut_path(pictures::fill_rule::nonzero, circle, fill));
}

picture pens::mark(point centre, std::string size_label, std::ptrdiff_t height, const picture& fill) const {
  const double half = std::max(radius_, label_width(columns(size_label)) / 2 + advance_ / 2);
  const double base = centre.y - 1.3 * radius_;
  const pictures::segment segments[] = {pictures::subpath_start{{centre.x, centre.y + radius_}},
                                        pictures::line_to{{centre.x - half, base}},
                                        pictures::line_to{{centre.x + half, base}}, pictures::close_subpath{}};
  const pictures::path triangle = pictures::empty_path.append(segments);
  const picture shape = pictures::blend(pictures::cut_path(stroke_, triangle, ink_),
                                        pictures::cut_path(pictures::fill_rule::nonzero, triangle, fill));
  // The size inside, near the base, where the triangle is wide; the height
  // under the base.
  const picture size_text = label(std::move(size_label), {centre.x, centre.y - 0.45 * radius_});
  const picture height_text =
      label("h" + pictures::d_text(static_cast<long long>(height)), {centre.x, base - 3 * drop_});
  return pictures::blend(height_text, pictures::blend(size_text, shape));
}

picture pens::edge(point from, point to, const picture& paint) const {
  // The segments path_line(path_start(empty_path, from), to) gives, made in
  // one allocation rather than two: a drawing makes one edge per node.
  const pictures::segment segments[] = {pictures::subpath_start{from}, pictures::line_to{to}};
  return pictures::cut_path(stroke_, pictures::empty_path.append(segments), paint);
}

picture pens::label(std::string text, point at, const picture& paint) const {
  const pictures::vector start{at.x - label_width(columns(text)) * 0.5, at.y - drop_};
  return pictures::moved(start, pictures::cut_text(pictures::fill_rule::nonzero, font_, std::move(text), paint));
}

picture pens::node(point centre, const node_look& look) const {
  if (look.colour == disc_colour::none) return node(centre, look.shared ? shared_fill_ : fill_);
  const pictures::path circle = pictures::path_circle(pictures::empty_path, centre, radius_);
  const picture& fill = look.colour == disc_colour::red ? red_fill_ : black_fill_;
  return pictures::blend(
      look.shared ? pictures::cut_path(shared_ring_, circle, shared_fill_) : pictures::cut_path(stroke_, circle, ink_),
      pictures::cut_path(pictures::fill_rule::nonzero, circle, fill));
}

picture pens::label(std::string text, point at, const node_look& look) const {
  return label(std::move(text), at, look.colour == disc_colour::none ? ink_ : on_colour_);
}

picture pens::annotation(std::string text, point at, std::size_t label_columns) const {
  return pictures::moved({at.x + annotation_start(label_columns), at.y},
                         pictures::cut_text(pictures::fill_rule::nonzero, annotation_font_, std::move(text), ink_));
}

std::size_t pens::columns(std::string_view label) const noexcept {
  return measure_ == label_measure::bytes ? label.size() : detail::display_columns(label);
}

double pens::width(std::size_t columns) const noexcept { return std::max(disc_width_, label_width(columns)); }

std::ptrdiff_t pens::separation(std::size_t left_columns, std::size_t right_columns) const noexcept {
  if (!fits_labels_) return spacing;
  const double least = std::min((width(left_columns) + width(right_columns)) / 2 + advance_, largest_separation);
  return std::max(spacing, static_cast<std::ptrdiff_t>(std::ceil(least)));
}

std::ptrdiff_t pens::separation(std::size_t left_columns, std::size_t left_annotation,
                                std::size_t right_columns) const noexcept {
  if (!fits_labels_ || left_annotation == 0) return separation(left_columns, right_columns);
  // The left one's room to the right, doubled, in place of its width.
  const double left =
      std::max(width(left_columns), 2 * (annotation_start(left_columns) + annotation_width(left_annotation)));
  const double least = std::min((left + width(right_columns)) / 2 + advance_, largest_separation);
  return std::max(spacing, static_cast<std::ptrdiff_t>(std::ceil(least)));
}

double pens::reach_x(std::size_t columns) const noexcept {
  const double disc = std::max(margin, disc_width_);
  return fits_labels_ ? std::max(disc, label_width(columns) / 2 + advance_) : disc;
}

double pens::reach_right(std::size_t columns, std::size_t annotation_columns) const noexcept {
  const double reach = reach_x(columns);
  if (annotation_columns == 0) return reach;
  return std::max(reach, annotation_start(columns) + annotation_width(annotation_columns) + annotation_advance_);
}

// Built on the first call and kept until the program exits, so the returned reference can be held.
const pens& default_pens() {
  static const pens p{style{}};
  return p;
}

namespace detail {

picture white_ground() { return default_pens().ground(); }

framing frame(bounds extent, const style& s) {
  const double w = extent.max_x - extent.min_x;
  const double h = extent.max_y - extent.min_y;
  const pictures::box view{{extent.min_x, extent.min_y}, {w, h}};
  if (s.fit_width_mm) {
    // One scale serves both axes, keeping the proportions: a 200 by 100 extent fitted to 50 mm
    // becomes 50 by 25. The extent's width must not be zero here.
    const double scale = *s.fit_width_mm / w;
    return {{*s.fit_width_mm, scale * h}, view};
  }
  return {{s.millimetres_per_unit * w, s.millimetres_per_unit * h}, view};
}

}  // namespace detail

}  // namespace joinery::drawing
