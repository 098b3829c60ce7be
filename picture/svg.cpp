#include "picture/svg.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "picture/color.hpp"
#include "picture/escape.hpp"
#include "picture/number.hpp"
#include "picture/path_table.hpp"

namespace joinery::pictures {

namespace {

// ---------------------------------------------------------------- pending text

// The writer's pending text: a plain array that grows only when one element
// is longer than the headroom above the limit. Appending is a bounds check
// and a copy, which matters at some twenty pieces per node.
class pending_text {
 public:
  explicit pending_text(std::size_t capacity) : data_(new char[capacity]), capacity_(capacity) {}

  void append(std::string_view s) {
    reserve(s.size());
    std::memcpy(data_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  void integer(long long v) {
    reserve(number_text_capacity);
    size_ = static_cast<std::size_t>(format_d(data_.get() + size_, v) - data_.get());
  }
  // Appends the first n of the number_text_capacity bytes at `text`; all of
  // them are copied, which a constant length makes two plain moves.
  void number_text(const char* text, std::size_t n) {
    reserve(number_text_capacity);
    put_number_text(text, n);
  }

  // Room for n more bytes, for the unchecked appends below.
  void reserve(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
  }
  void put(std::string_view s) noexcept {
    std::memcpy(data_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  void put_number_text(const char* text, std::size_t n) noexcept {
    std::memcpy(data_.get() + size_, text, number_text_capacity);
    size_ += n;
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] std::string_view view() const noexcept { return {data_.get(), size_}; }
  void clear() noexcept { size_ = 0; }

 private:
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t capacity = std::max(2 * capacity_, size_ + n);
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// ---------------------------------------------------------------- transform

// An affine map x' = a x + c y + e, y' = b x + d y + f. The writer only ever
// composes translations, but keeps the general form so that the inverse used
// for uncut solids is computed as it would be for any transform.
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

// ---------------------------------------------------------------- the writer

// 1 / sin(a / 2) for the miter angle a of the default outline; the top group
// states it, so outlines only write a limit when theirs differs.
const double default_miter_limit = 1.0 / std::sin(default_miter_angle / 2.0);

}  // namespace

namespace detail {

class svg_writer {
 public:
  // Room for the limit and one ordinary element past it, so that the buffer
  // does not grow in the steady state.
  svg_writer(byte_sink& sink, size size_mm, box view, std::size_t expected_paths)
      : sink_(sink), pending_(svg_pending_limit + 4096), view_(view) {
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
    sink_.write(pending_.view());
    pending_.clear();
  }

 private:
  // A number's bits and its text.
  struct known_number {
    std::uint64_t bits = 0;
    std::uint32_t size = 0;  // 0: unused
    char text[number_text_capacity];
  };
  static constexpr int known_number_bits = 7;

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

  // A drawing writes few distinct numbers per node (a circle's twelve are
  // three values besides its radius and 0), so the texts of recent numbers
  // are kept by their bits, each in the slot its bits hash to.
  const known_number& number_text_of(double v) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    known_number& k = known_numbers_[(bits * 0x9E3779B97F4A7C15u) >> (64 - known_number_bits)];
    if (k.size == 0 || k.bits != bits) {
      k.bits = bits;
      k.size = static_cast<std::uint32_t>(format_g(k.text, v) - k.text);
    }
    return k;
  }
  void number(double v) {
    const known_number& k = number_text_of(v);
    pending_.number_text(k.text, k.size);
  }
  void integer(long long v) { pending_.integer(v); }

  // An identifier is written once where it is defined and again by the use
  // elements that follow at once; and each new one is one more than the last.
  // So the text of the last one is kept, and the next is counted up from it.
  void identifier(std::uint32_t id) {
    known_number& k = id_text_;
    if (k.size == 0 || id != k.bits) {
      if (k.size != 0 && id == k.bits + 1) {
        increment_decimal(k);
      } else {
        k.size = static_cast<std::uint32_t>(format_d(k.text, id) - k.text);
      }
      k.bits = id;
    }
    pending_.number_text(k.text, k.size);
  }

  // The decimal text of k, one more. Not format_d: the text of the previous
  // identifier is at hand, and advancing it by one in place touches only its
  // trailing nines, where formatting anew converts every digit.
  static void increment_decimal(known_number& k) noexcept {
    std::size_t i = k.size;
    while (i > 0 && k.text[i - 1] == '9') k.text[--i] = '0';
    if (i > 0) {
      ++k.text[i - 1];
    } else {
      std::memmove(k.text + 1, k.text, k.size);
      k.text[0] = '1';
      ++k.size;
    }
  }

  // The points after which the pending text may be handed on.
  void checkpoint() {
    if (pending_.size() > svg_pending_limit) {
      sink_.write(pending_.view());
      pending_.clear();
    }
  }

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
    checkpoint();
  }

  // The work stack holds draw items, each the node to write, and close
  // items, written as null. A close item's transform to restore is kept on a
  // stack of its own: closes are taken in the reverse order of the groups
  // that pushed them, so the two stacks stay in step, and a draw item is one
  // pointer. A nest a million deep costs these stacks, not the call stack.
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
    checkpoint();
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

  // The identifier of the path's definition, writing the definition first
  // when this is the first time the path is seen.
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
    checkpoint();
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

  // Returns whether every number was equal to itself, that is not a NaN.
  bool path_commands(std::span<const segment> segments) {
    bool numbers = true;
    const auto put_number = [&](double v) {
      numbers = numbers && v == v;
      const known_number& k = number_text_of(v);
      pending_.put_number_text(k.text, k.size);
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

  void use(std::uint32_t id, const area& cut, const color& c) {
    text("<use l:href=\"#i");
    identifier(id);
    // What follows the identifier depends on the cut and the colour alone,
    // and a drawing uses a handful of pairs, so the last few texts are kept.
    if (const std::string* tail = known_use_tail(cut, c)) {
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
      known_use& k = known_uses_[next_use_++ % known_uses_.size()];
      k = {cut, c, std::string(pending_.view().substr(from))};
    }
    checkpoint();
  }

  const std::string* known_use_tail(const area& cut, const color& c) const noexcept {
    for (const known_use& k : known_uses_) {
      if (k.cut && same_area(*k.cut, cut) && same_color(k.paint, c)) return &k.tail;
    }
    return nullptr;
  }

  // The keys of the element caches are compared number by number as bits:
  // -0 equals 0 but is written "-0", and a cached text must be the one that
  // writing it anew would give.
  static bool same_bits(double a, double b) noexcept {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }

  static bool same_color(const color& a, const color& b) noexcept {
    return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b) && same_bits(a.a, b.a);
  }

  static bool same_outline(const outline& a, const outline& b) noexcept {
    if (!same_bits(a.width, b.width) || a.cap != b.cap || a.join != b.join ||
        !same_bits(a.miter_angle, b.miter_angle) || a.dashes.has_value() != b.dashes.has_value()) {
      return false;
    }
    if (!a.dashes) return true;
    const dash_pattern& x = *a.dashes;
    const dash_pattern& y = *b.dashes;
    return same_bits(x.offset, y.offset) &&
           std::equal(x.lengths.begin(), x.lengths.end(), y.lengths.begin(), y.lengths.end(), same_bits);
  }

  static bool same_area(const area& a, const area& b) noexcept {
    if (a.is_outline() != b.is_outline()) return false;
    if (!a.is_outline()) return a.rule() == b.rule();
    return a.stroke() == b.stroke() || same_outline(*a.stroke(), *b.stroke());
  }

  static bool same_font(const font& a, const font& b) noexcept {
    return a.slant() == b.slant() && a.weight() == b.weight() && same_bits(a.size(), b.size()) &&
           a.family() == b.family();
  }

  void text_element(const cut_text_node& cut) {
    const color& c = paint_of(cut.paint());
    const font& face = cut.face();
    // The start tag depends on the font, the cut and the colour alone; a
    // drawing sets every label alike.
    const known_text* head = nullptr;
    for (const known_text& k : known_texts_) {
      if (k.face && same_font(*k.face, face) && same_area(*k.cut, cut.cut()) && same_color(k.paint, c)) head = &k;
    }
    if (head != nullptr) {
      text(head->head);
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
      known_text& k = known_texts_[next_text_++ % known_texts_.size()];
      k = {face, cut.cut(), c, std::string(pending_.view().substr(from))};
    }
    append_escaped(pending_, cut.text());
    text("</text>");
    checkpoint();
  }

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

  void paint(std::string_view name, const color& c) {
    text(" ");
    text(name);
    text("=\"");
    text(color_text_of(c));
    text("\"");
    if (c.a != 1.0) {
      text(" ");
      text(name);
      text("-opacity=\"");
      number(c.a);
      text("\"");
    }
  }

  // Pictures reuse a handful of colours (a drawing alternates between three),
  // so the last few conversions are kept.
  std::string_view color_text_of(const color& c) {
    for (const known_color& k : known_colors_) {
      if (k.value == c) return k.text.view();
    }
    known_color& replaced = known_colors_[next_known_++ % known_colors_.size()];
    replaced = {c, hex_text(c)};
    return replaced.text.view();
  }

  struct known_color {
    color value;
    color_text text;
  };

  struct known_use {
    std::optional<area> cut;  // empty: unused
    color paint;
    std::string tail;
  };

  struct known_text {
    std::optional<font> face;  // empty: unused
    std::optional<area> cut;
    color paint;
    std::string head;
  };

  byte_sink& sink_;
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
  // Every entry starts as black with its own text, so none is ever unset.
  std::array<known_color, 4> known_colors_ = [] {
    const color black{0.0, 0.0, 0.0, 1.0};
    std::array<known_color, 4> entries;
    entries.fill({black, hex_text(black)});
    return entries;
  }();
  std::size_t next_known_ = 0;
  std::array<known_number, std::size_t{1} << known_number_bits> known_numbers_{};
  std::array<known_use, 4> known_uses_{};
  std::size_t next_use_ = 0;
  std::array<known_text, 2> known_texts_{};
  std::size_t next_text_ = 0;
  path last_path_;
  std::uint32_t last_id_ = 0;
  known_number id_text_{};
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
