#include "svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "escape.hpp"
#include "svg/path_table.hpp"
#include "svg/pending_text.hpp"
#include "svg/recent_texts.hpp"

namespace joinery::pictures {

namespace {

// An affine map x' = a x + c y + e, y' = b x + d y + f: the current
// transform. The writer only ever composes translations, but keeps the
// general form so that the inverse used for uncut solids is computed as it
// would be for any transform.
struct affine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  // This map followed on the right by a translation by v: v is applied first.
  [[nodiscard]] affine translated(vector v) const noexcept {
    affine m = *this;
    m.e = a * v.x + c * v.y + e;
    m.f = b * v.x + d * v.y + f;
    return m;
  }

  [[nodiscard]] affine inverse() const noexcept {
    const double det = a * d - b * c;
    affine m;
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    m.e = -(m.a * e + m.c * f);
    m.f = -(m.b * e + m.d * f);
    return m;
  }

  [[nodiscard]] point apply(point p) const noexcept { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// 1 / sin(a / 2) for the miter angle a of the default outline; the top group
// states it, so outlines only write a limit when theirs differs.
const double default_miter_limit = 1.0 / std::sin(default_miter_angle / 2.0);

// What a use element writes after its identifier depends on these alone.
struct use_key {
  area cut;
  color paint;
};

// And what a text element writes before its text.
struct text_key {
  font face;
  area cut;
  color paint;
};

}  // namespace

namespace detail {

class svg_writer {
 public:
  svg_writer(byte_sink& sink, size size_mm, box view, std::size_t expected_paths)
      : pending_(sink, svg_pending_limit), view_(view) {
    table_.reserve(expected_paths);
    head(size_mm, view);
  }

  // A layer is written only when `held_layers` more have arrived, so that
  // the table slots of its paths, fetched from memory meanwhile, are at hand
  // by then: in a large drawing nearly every lookup lands on a slot not in
  // any cache.
  void add(const picture& layer) {
    prefetch_slots(layer);
    std::optional<picture>& oldest = held_[next_held_++ % held_.size()];
    if (oldest) body(*oldest);
    oldest = layer;
  }

  void finish() {
    for (std::size_t i = 0; i < held_.size(); ++i) {
      std::optional<picture>& oldest = held_[next_held_++ % held_.size()];
      if (oldest) body(*oldest);
      oldest.reset();
    }
    text("</g></svg>");
    pending_.finish();
  }

 private:
  // A look at the first few nodes of a layer, which is all of a drawing's.
  void prefetch_slots(const picture& layer) {
    const picture_node* seen[16];
    std::size_t count = 0;
    seen[count++] = &layer.node();
    for (std::size_t i = 0; i < count; ++i) {
      const picture_node* n = seen[i];
      if (const auto* b = n->kind() == picture_kind::blend ? static_cast<const blend_node*>(n) : nullptr) {
        if (count + 2 <= std::size(seen)) {
          seen[count++] = &b->bottom().node();
          seen[count++] = &b->top().node();
        }
      } else if (n->kind() == picture_kind::cut_path) {
        table_.prefetch(static_cast<const cut_path_node*>(n)->shape().hash());
      }
    }
  }

  void text(std::string_view s) { pending_.append(s); }
  void number(double v) {
    const number_text& t = numbers_.of(v);
    pending_.append_number_text(t.bytes, t.size);
  }
  void integer(long long v) { pending_.append_integer(v); }
  void identifier(std::uint32_t id) {
    const number_text& t = identifier_.of(id);
    pending_.append_number_text(t.bytes, t.size);
  }

  // Document head: the XML declaration, the root start tag and the top group.
  void head(size size_mm, box view) {
    text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:l=\"http://www.w3.org/1999/xlink\"");
    text(" version=\"1.1\" width=\"");
    number(size_mm.w);
    text("mm\" height=\"");
    number(size_mm.h);
    text("mm\" viewBox=\"0 0 ");
    number(size_mm.w);
    text(" ");
    number(size_mm.h);
    text("\" color-profile=\"auto\" color-interpolation=\"linearRGB\"");
    text(" color-interpolation-filters=\"linearRGB\">");

    // The one place where picture space, y up, meets the document, y down:
    // view.x goes to the left edge and view.y to the bottom edge.
    const double sx = size_mm.w / view.extent.w;
    const double sy = size_mm.h / view.extent.h;
    text("<g fill=\"none\" stroke-miterlimit=\"");
    number(default_miter_limit);
    text("\" transform=\"matrix(");
    number(sx);
    text(" 0 0 ");
    number(-sy);
    text(" ");
    number((-view.origin.x) * sx);
    text(" ");
    number(view.origin.y * sy + size_mm.h);
    text(")\">");
    pending_.checkpoint();
  }

  // The traversal. The work stack holds draw items, each the node to write,
  // and close items, written as null. A close item's transform to restore is
  // kept on a stack of its own: closes are taken in the reverse order of the
  // groups that pushed them, so the two stacks stay in step, and a draw item
  // is one pointer. A nest a million deep costs these stacks, not the call
  // stack.
  void body(const picture& root) {
    work_.push_back(&root.node());
    while (!work_.empty()) {
      const picture_node* item = work_.back();
      work_.pop_back();
      if (item == nullptr) {
        current_ = restore_.back();
        restore_.pop_back();
        text("</g>");
        continue;
      }
      switch (item->kind()) {
        case picture_kind::blend: {
          const auto& b = static_cast<const blend_node&>(*item);
          // Bottom is taken first, so it is written first, under top.
          work_.push_back(&b.top().node());
          work_.push_back(&b.bottom().node());
          break;
        }
        case picture_kind::moved:
          group(static_cast<const moved_node&>(*item));
          break;
        case picture_kind::solid:
          uncut_solid(static_cast<const solid_node&>(*item));
          break;
        case picture_kind::cut_path: {
          const auto& cut = static_cast<const cut_path_node&>(*item);
          const color& c = paint_of(cut.paint());  // refused before anything is written
          use(define(cut.shape()), cut.cut(), c);
          break;
        }
        case picture_kind::cut_text:
          text_element(static_cast<const cut_text_node&>(*item));
          break;
      }
    }
  }

  // A run of directly nested translations becomes one group.
  void group(const moved_node& outermost) {
    work_.push_back(nullptr);
    restore_.push_back(current_);
    text("<g transform=\"");
    const picture_node* inner = &outermost;
    while (inner->kind() == picture_kind::moved) {
      const auto& m = static_cast<const moved_node&>(*inner);
      text("translate(");
      number(m.by().x);
      text(" ");
      number(m.by().y);
      text(")");
      current_ = current_.translated(m.by());
      inner = &m.inner().node();
    }
    text("\">");
    pending_.checkpoint();
    work_.push_back(inner);
  }

  // A solid reached without a cut covers what the view shows: the bounding
  // box of the view's corners brought back into the current coordinates.
  void uncut_solid(const solid_node& s) {
    const affine back = current_.inverse();
    const double x = view_.origin.x;
    const double y = view_.origin.y;
    const double w = view_.extent.w;
    const double h = view_.extent.h;
    const point corners[] = {back.apply({x, y}), back.apply({x + w, y}), back.apply({x + w, y + h}),
                             back.apply({x, y + h})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const point& q : corners) {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
    const double rw = x1 - x0;
    const double rh = y1 - y0;
    path r = path_start(empty_path, {x0, y0});
    const segment sides[] = {line_to{{x0 + rw, y0}}, line_to{{x0 + rw, y0 + rh}}, line_to{{x0, y0 + rh}},
                             close_subpath{}};
    use(define(r.append(sides)), fill_rule::nonzero, s.paint());
  }

  static const color& paint_of(const picture& paint) {
    const auto* s = paint.get_if<solid_node>();
    if (s == nullptr) {
      throw std::invalid_argument("render_svg: a cut of anything but a solid cannot be written");
    }
    return s->paint();
  }

  // Path definition: the identifier of the path's definition, writing the
  // definition first when this is the first time the path is seen.
  std::uint32_t define(const path& p) {
    // A path cut twice in a row (a drawing's disc and ring) is the same
    // array of segments; the copy held here keeps that array alive, so its
    // address cannot have been reused for another path.
    if (!p.empty() && p.segments().data() == last_path_.segments().data() && p.size() == last_path_.size()) {
      return last_id_;
    }
    const std::uint32_t fresh = next_id_;
    // A path found in the table equals one, so it holds no NaN.
    if (const std::uint32_t known = table_.find_or_add(p, fresh); known != 0) return remember(p, known, true);
    ++next_id_;
    text("<defs><path id=\"i");
    identifier(fresh);
    text("\" d=\"");
    const bool equals_itself = path_commands(p.segments());
    text("\"/></defs>");
    pending_.checkpoint();
    return remember(p, fresh, equals_itself);
  }

  // A path with a NaN equals nothing, not even itself, so it is never
  // remembered: each cut of it is defined anew.
  std::uint32_t remember(const path& p, std::uint32_t id, bool equals_itself) noexcept {
    last_path_ = equals_itself ? p : path{};
    last_id_ = id;
    return id;
  }

  // The longest text of one segment: "A ", five numbers, four blanks and
  // the flags.
  static constexpr std::size_t longest_command = 2 + 5 * number_text_capacity + 4 + 4;

  // Room is made for a block of segments at a time, so each piece is a plain
  // copy; a block, not the whole path, so that a path of millions of
  // segments costs the room its text takes, not that of its longest text.
  static constexpr std::size_t segments_per_block = 256;

  // Path data, one command per segment. Returns whether every number was
  // equal to itself, that is not a NaN.
  bool path_commands(std::span<const segment> segments) {
    bool numbers = true;
    const auto put_number = [&](double v) {
      numbers = numbers && v == v;
      const number_text& t = numbers_.of(v);
      pending_.put_number_text(t.bytes, t.size);
    };
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (i % segments_per_block == 0) {
        pending_.reserve(std::min(segments_per_block, segments.size() - i) * longest_command);
      }
      const segment& s = segments[i];
      if (const auto* start = std::get_if<subpath_start>(&s)) {
        pending_.put("M");
        put_number(start->at.x);
        pending_.put(" ");
        put_number(start->at.y);
      } else if (const auto* line = std::get_if<line_to>(&s)) {
        pending_.put("L");
        put_number(line->to.x);
        pending_.put(" ");
        put_number(line->to.y);
      } else if (const auto* arc = std::get_if<arc_to>(&s)) {
        pending_.put("A ");
        put_number(arc->rx);
        pending_.put(" ");
        put_number(arc->ry);
        pending_.put(" ");
        put_number(arc->angle * 57.29577951308232);
        pending_.put(arc->large ? " 1" : " 0");
        pending_.put(arc->clockwise ? " 0 " : " 1 ");
        put_number(arc->to.x);
        pending_.put(" ");
        put_number(arc->to.y);
      } else {
        pending_.put("Z");
      }
    }
    return numbers;
  }

  // Use element, for a cut of a solid of colour c by the path `id`.
  void use(std::uint32_t id, const area& cut, const color& c) {
    text("<use l:href=\"#i");
    identifier(id);
    const auto same = [&](const use_key& k) { return same_area(k.cut, cut) && same_color(k.paint, c); };
    if (const std::string* tail = use_tails_.find(same)) {
      text(*tail);
    } else {
      const std::size_t from = pending_.size();
      text("\"");
      if (const outline* o = cut.stroke()) {
        outline_attributes(*o);
        paint("stroke", c);
      } else {
        if (cut.rule() == fill_rule::evenodd) text(" fill-rule=\"evenodd\"");
        paint("fill", c);
      }
      text("/>");
      use_tails_.remember({cut, c}, pending_.since(from));
    }
    pending_.checkpoint();
  }

  // Text element, for a cut of a solid by the glyphs of a text.
  void text_element(const cut_text_node& cut) {
    const color& c = paint_of(cut.paint());
    const font& face = cut.face();
    const auto same = [&](const text_key& k) {
      return same_font(k.face, face) && same_area(k.cut, cut.cut()) && same_color(k.paint, c);
    };
    if (const std::string* head = text_heads_.find(same)) {
      text(*head);
    } else {
      const std::size_t from = pending_.size();
      text("<text transform=\"scale(1,-1)\" font-family=\"");
      append_escaped(pending_, face.family());
      text("\" font-style=\"");
      switch (face.slant()) {
        case font_slant::normal:
          text("normal");
          break;
        case font_slant::italic:
          text("italic");
          break;
        case font_slant::oblique:
          text("oblique");
          break;
      }
      text("\" font-weight=\"");
      integer(static_cast<long long>(face.weight()));
      text("\" font-size=\"");
      number(face.size());
      text("\" ");
      // The fill rule of a text cut has no attribute of its own.
      if (const outline* o = cut.cut().stroke()) {
        outline_attributes(*o);
        paint("stroke", c);
      } else {
        paint("fill", c);
      }
      text(">");
      text_heads_.remember({face, cut.cut(), c}, pending_.since(from));
    }
    append_escaped(pending_, cut.text());
    text("</text>");
    pending_.checkpoint();
  }

  // Outline attributes, each written only where the outline differs from
  // the default.
  void outline_attributes(const outline& o) {
    if (o.width != 1.0) {
      text(" stroke-width=\"");
      number(o.width);
      text("\"");
    }
    if (o.cap == line_cap::round) text(" stroke-linecap=\"round\"");
    if (o.cap == line_cap::square) text(" stroke-linecap=\"square\"");
    if (o.join == line_join::round) text(" stroke-linejoin=\"round\"");
    if (o.join == line_join::bevel) text(" stroke-linejoin=\"bevel\"");
    if (o.miter_angle != default_miter_angle) {
      double a = std::clamp(o.miter_angle, 0.0, std::numbers::pi);
      // A zero angle would make the limit infinite; a twentieth of a degree
      // stands in for it.
      if (a == 0.0) a = 0.0008726646259971648;
      text(" stroke-miterlimit=\"");
      number(1.0 / std::sin(a / 2.0));
      text("\"");
    }
    if (o.dashes) {
      if (o.dashes->offset != 0.0) {
        text(" stroke-dashoffset=\"");
        number(o.dashes->offset);
        text("\"");
      }
      text(" stroke-dasharray=\"");
      bool first = true;
      for (const double length : o.dashes->lengths) {
        if (!first) text(",");
        first = false;
        number(length);
      }
      text("\"");
    }
  }

  // The paint named `name` ("fill" or "stroke").
  void paint(std::string_view name, const color& c) {
    text(" ");
    text(name);
    text("=\"");
    text(colors_.of(c));
    text("\"");
    if (c.a != 1.0) {
      text(" ");
      text(name);
      text("-opacity=\"");
      number(c.a);
      text("\"");
    }
  }

  pending_text pending_;
  static constexpr std::size_t held_layers = 8;
  std::array<std::optional<picture>, held_layers> held_;
  std::size_t next_held_ = 0;
  box view_;
  affine current_{};
  std::vector<const picture_node*> work_;
  std::vector<affine> restore_;
  path_table table_;
  std::uint32_t next_id_ = 1;
  path last_path_;
  std::uint32_t last_id_ = 0;
  number_texts numbers_;
  identifier_text identifier_;
  color_texts colors_;
  recent_texts<use_key, 4> use_tails_;
  recent_texts<text_key, 2> text_heads_;
};

}  // namespace detail

svg_layer_writer::svg_layer_writer(byte_sink& sink, size size_mm, box view, std::size_t expected_paths)
    : writer_(std::make_unique<detail::svg_writer>(sink, size_mm, view, expected_paths)) {}

svg_layer_writer::~svg_layer_writer() = default;

void svg_layer_writer::add(const picture& layer) { writer_->add(layer); }

void svg_layer_writer::finish() { writer_->finish(); }

void render_svg(byte_sink& sink, size size_mm, box view, const picture& p) {
  svg_layer_writer writer(sink, size_mm, view);
  writer.add(p);
  writer.finish();
}

void render_svg(std::ostream& out, size size_mm, box view, const picture& p) {
  ostream_sink sink(out);
  render_svg(sink, size_mm, view, p);
}

std::string svg_document(size size_mm, box view, const picture& p) {
  std::string document;
  string_sink sink(document);
  render_svg(sink, size_mm, view, p);
  return document;
}

}  // namespace joinery::pictures
