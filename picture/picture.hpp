/// \file
/// The picture model: immutable pictures composed from solid colours cut by
/// paths or text, stacked with `blend` and translated with `moved`.
///
/// A `picture` is a handle to an immutable node shared by every picture built
/// on it: copying one is an atomic increment, and composing two allocates one
/// node and copies nothing below it. The count lives in the node (relaxed
/// increment, acquire-release decrement), and the last handle releases the
/// nodes below with an explicit work list rather than recursive destructors,
/// so a `blend` nest a million deep is destroyed in constant stack depth. The
/// list is threaded through the dying nodes, so releasing never allocates.
/// Pictures may be shared between threads: copies and releases on several
/// threads at once are safe, as they are for `std::shared_ptr`.
///
/// `area` and `font` are cheap handles too: an outline or a font family is
/// stored once and shared by every cut made with the same `area` or `font`
/// value, so a drawing that makes its stroke and label font once keeps one copy
/// of each however many nodes it draws.
///
/// What builds a picture, an area from an outline or a font may throw
/// `std::bad_alloc`; nothing else here throws.
#pragma once

#include <atomic>
#if defined(__has_include)
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif
#endif
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color.hpp"
#include "geometry.hpp"
#include "path.hpp"

/// The picture model and its SVG writer: immutable values that share what
/// did not change, and a writer that streams a picture as one document.
namespace joinery::pictures {

/// Which points a path's fill region holds.
enum class fill_rule : std::uint8_t {
  nonzero,  ///< Those the path winds around a nonzero number of times.
  evenodd   ///< Those the path winds around an odd number of times.
};

/// How an outline ends at the open ends of a subpath.
enum class line_cap : std::uint8_t {
  butt,   ///< Flat, at the end point.
  round,  ///< A half disc beyond the end point.
  square  ///< Flat, half the width beyond the end point.
};

/// How an outline turns at a corner.
enum class line_join : std::uint8_t {
  miter,  ///< A sharp corner, bevelled where the corner is sharper than the miter angle.
  round,  ///< A round corner.
  bevel   ///< A corner cut straight.
};

/// 11.5 degrees in radians: the miter angle of the default outline.
inline constexpr double default_miter_angle = 0.2007128639793479;

/// Dash lengths along an outline, starting `offset` into the pattern.
struct dash_pattern {
  double offset = 0.0;            ///< How far into the pattern the outline starts.
  std::vector<double> lengths{};  ///< Dash and gap lengths, alternately, from a dash.
  /// Equal when the offsets and all the lengths are.
  friend bool operator==(const dash_pattern&, const dash_pattern&) = default;
};

/// How a path's outline is stroked; every member has its default here.
struct outline {
  double width = 1.0;                                 ///< The line width, in picture units.
  line_cap cap = line_cap::butt;                      ///< The ends of open subpaths.
  line_join join = line_join::miter;                  ///< The corners.
  double miter_angle = default_miter_angle;           ///< The sharpest corner left mitered, in radians.
  std::optional<dash_pattern> dashes = std::nullopt;  ///< The dashes, or none for a solid line.
  /// Equal when every member is.
  friend bool operator==(const outline&, const outline&) = default;
};

/// What a cut keeps: the fill region of a path under a fill rule, or the
/// stroke of its outline. Made from a fill rule it allocates nothing; made
/// from an outline it stores the outline once, shared by its copies, so
/// copying an area never copies an outline.
class area {
 public:
  /// The fill region under `rule`. Implicit: a fill rule is an area.
  area(fill_rule rule) noexcept : rule_(rule) {}
  /// The stroke of `stroke`, stored once; may throw `std::bad_alloc`.
  /// Implicit: an outline is an area too.
  area(outline stroke) : stroke_(std::make_shared<const outline>(std::move(stroke))) {}

  /// Whether this is the stroke of an outline rather than a fill region.
  [[nodiscard]] bool is_outline() const noexcept { return stroke_ != nullptr; }
  /// The fill rule; meaningful when this is not an outline.
  [[nodiscard]] fill_rule rule() const noexcept { return rule_; }
  /// The outline, shared by this area's copies, or null for a fill rule.
  [[nodiscard]] const outline* stroke() const noexcept { return stroke_.get(); }

 private:
  std::shared_ptr<const outline> stroke_;
  fill_rule rule_ = fill_rule::nonzero;
};

/// The slant of a font's glyphs.
enum class font_slant : std::uint8_t {
  normal,  ///< Upright.
  italic,  ///< The family's italic glyphs.
  oblique  ///< Upright glyphs, slanted.
};

/// The weight of a font's glyphs, from thinnest to boldest; the numeric value
/// is the weight written into a document.
enum class font_weight : std::uint16_t {
  thin = 100,         ///< 100.
  extra_light = 200,  ///< 200.
  light = 300,        ///< 300.
  normal = 400,       ///< 400, the usual weight of text.
  medium = 500,       ///< 500.
  semi_bold = 600,    ///< 600.
  bold = 700,         ///< 700, the usual bold.
  extra_bold = 800,   ///< 800.
  black = 900,        ///< 900.
};

/// A font: family name, slant, weight and size in picture units. Copies share
/// one record, so copying a font never copies its family name.
class font {
 public:
  /// The font of these parts, stored once; may throw `std::bad_alloc`.
  font(std::string family, font_slant slant, font_weight weight, double size)
      : record_(std::make_shared<const record>(record{std::move(family), slant, weight, size})) {}

  /// The family name, as a document names it.
  [[nodiscard]] const std::string& family() const noexcept { return record_->family; }
  /// The slant.
  [[nodiscard]] font_slant slant() const noexcept { return record_->slant; }
  /// The weight.
  [[nodiscard]] font_weight weight() const noexcept { return record_->weight; }
  /// The size, in picture units.
  [[nodiscard]] double size() const noexcept { return record_->size; }

 private:
  struct record {
    std::string family;
    font_slant slant;
    font_weight weight;
    double size;
  };
  std::shared_ptr<const record> record_;
};

/// The kinds of picture node, one for each function that makes a picture.
enum class picture_kind : std::uint8_t {
  solid,     ///< Made by `solid`: a `solid_node`.
  cut_path,  ///< Made by `cut_path`: a `cut_path_node`.
  cut_text,  ///< Made by `cut_text`: a `cut_text_node`.
  blend,     ///< Made by `blend`: a `blend_node`.
  moved      ///< Made by `moved`: a `moved_node`.
};

class picture_node;
class picture;

/// \name Making pictures
/// Each function allocates one node and copies nothing below it: the
/// pictures it is given are shared, and taken over when passed as
/// temporaries. Each may throw `std::bad_alloc`, and then makes nothing. Every
/// picture given must refer to a node (not be a moved-from handle). The SVG
/// writer writes only cuts of a `solid`.
///@{

/// The colour everywhere.
[[nodiscard]] picture solid(color c);
/// What of `paint` lies in the fill region or outline stroke of `shape`.
[[nodiscard]] picture cut_path(area cut, path shape, picture paint);
/// What of `paint` lies in the glyphs of `text` set in `face` on a baseline
/// from the origin along +x; the glyph shapes are the viewer's choice.
[[nodiscard]] picture cut_text(area cut, font face, std::string text, picture paint);
/// The same, cut by the nonzero fill of the glyphs.
[[nodiscard]] picture cut_text(font face, std::string text, picture paint);
/// `top` over `bottom`.
[[nodiscard]] picture blend(picture top, picture bottom);
/// `inner` translated by `by`.
[[nodiscard]] picture moved(vector by, picture inner);

///@}

/// A handle to an immutable picture node. Every handle made by the functions
/// above refers to a node; a moved-from handle refers to none and may only be
/// assigned to or destroyed. Copying a handle counts one more reference to the
/// node, and dropping the last one releases the node and whatever only it held,
/// in constant stack depth and without allocating.
class picture {
 public:
  /// Another handle to the node of `other`; never throws.
  picture(const picture& other) noexcept;
  /// Takes over the node of `other`, which then refers to none.
  picture(picture&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  /// Refers to the node of `other`, releasing the one held before.
  picture& operator=(const picture& other) noexcept;
  /// Takes over the node of `other`, releasing the one held before.
  picture& operator=(picture&& other) noexcept;
  /// Releases the node, if this handle refers to one.
  ~picture();

  /// The kind of the node.
  [[nodiscard]] picture_kind kind() const noexcept;
  /// The node, seen through its common head.
  [[nodiscard]] const picture_node& node() const noexcept { return *node_; }
  /// The node as its concrete type (`solid_node`, `cut_path_node`, ...), or
  /// null when it is of another kind.
  template <class Node>
  [[nodiscard]] const Node* get_if() const noexcept;
  /// Whether both handles refer to the same node: identity, not equality of
  /// the pictures.
  [[nodiscard]] bool same(const picture& other) const noexcept { return node_ == other.node_; }

 private:
  explicit picture(picture_node* adopted) noexcept : node_(adopted) {}
  static void release(picture_node* node) noexcept;

  picture_node* node_;

  friend picture solid(color);
  friend picture cut_path(area, path, picture);
  friend picture cut_text(area, font, std::string, picture);
  friend picture blend(picture, picture);
  friend picture moved(vector, picture);
};

namespace detail {

// Whether the process runs one thread alone, as the C library tells it. A
// read-modify-write of an atomic count costs tens of cycles, and a drawing
// makes some twenty per node; with one thread no other can see the count
// change midway, so a plain load and store do (the standard library's shared
// pointers rely on the same flag). The flag turns false before a second
// thread starts, and that start orders everything before it. This relies, as
// those shared pointers do, on exactly that: a thread made in a way that
// does not clear the flag first (a raw clone, say) would race on the counts.
[[nodiscard]] inline bool single_threaded() noexcept {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

inline void count_up(std::atomic<std::uint32_t>& count) noexcept {
  if (single_threaded()) {
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  } else {
    count.fetch_add(1, std::memory_order_relaxed);
  }
}

// Whether that was the last count.
[[nodiscard]] inline bool count_down(std::atomic<std::uint32_t>& count) noexcept {
  if (single_threaded()) {
    const std::uint32_t left = count.load(std::memory_order_relaxed) - 1;
    count.store(left, std::memory_order_relaxed);
    return left == 0;
  }
  return count.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace detail

/// The common head of every node: its kind and the count of handles to it.
/// Nodes are only ever seen through const references; their parts are fixed
/// when they are built. `picture::get_if` gives the node as its concrete type,
/// and the nodes below it are shared with every picture that holds them.
class picture_node {
 public:
  /// Not copied: a node is shared by its handles instead.
  picture_node(const picture_node&) = delete;
  /// Not assigned: a node never changes once built.
  picture_node& operator=(const picture_node&) = delete;

  /// The kind, which names the concrete type.
  [[nodiscard]] picture_kind kind() const noexcept { return kind_; }

 protected:
  /// A head of kind `kind`, counting one handle.
  explicit picture_node(picture_kind kind) noexcept : kind_(kind) {}
  /// Only a handle's release destroys a node.
  ~picture_node() = default;

 private:
  friend class picture;
  mutable std::atomic<std::uint32_t> count_{1};
  const picture_kind kind_;
};

/// The node of `solid`.
class solid_node final : public picture_node {
 public:
  /// The kind of this node type, for `picture::get_if`.
  static constexpr picture_kind tag = picture_kind::solid;
  /// For `solid`, which makes the node; no picture holds one made elsewhere.
  explicit solid_node(color c) noexcept : picture_node(tag), color_(c) {}
  /// The colour.
  [[nodiscard]] const color& paint() const noexcept { return color_; }

 private:
  const color color_;
};

/// The node of `cut_path`.
class cut_path_node final : public picture_node {
 public:
  /// The kind of this node type, for `picture::get_if`.
  static constexpr picture_kind tag = picture_kind::cut_path;
  /// For `cut_path`, which makes the node; no picture holds one made elsewhere.
  cut_path_node(area cut, path shape, picture paint) noexcept
      : picture_node(tag), cut_(std::move(cut)), shape_(std::move(shape)), paint_(std::move(paint)) {}
  /// What of the path's plane is kept: a fill region or an outline's stroke.
  [[nodiscard]] const area& cut() const noexcept { return cut_; }
  /// The path.
  [[nodiscard]] const path& shape() const noexcept { return shape_; }
  /// The picture cut.
  [[nodiscard]] const picture& paint() const noexcept { return paint_; }

 private:
  friend class picture;
  const area cut_;
  const path shape_;
  picture paint_;  // not const: the release loop takes it over
};

/// The node of `cut_text`.
class cut_text_node final : public picture_node {
 public:
  /// The kind of this node type, for `picture::get_if`.
  static constexpr picture_kind tag = picture_kind::cut_text;
  /// For `cut_text`, which makes the node; no picture holds one made elsewhere.
  cut_text_node(area cut, font face, std::string text, picture paint) noexcept
      : picture_node(tag),
        cut_(std::move(cut)),
        face_(std::move(face)),
        text_(std::move(text)),
        paint_(std::move(paint)) {}
  /// What of the glyphs is kept: their fill or an outline's stroke.
  [[nodiscard]] const area& cut() const noexcept { return cut_; }
  /// The font the text is set in.
  [[nodiscard]] const font& face() const noexcept { return face_; }
  /// The text, as bytes.
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  /// The picture cut.
  [[nodiscard]] const picture& paint() const noexcept { return paint_; }

 private:
  friend class picture;
  const area cut_;
  const font face_;
  const std::string text_;
  picture paint_;  // not const: the release loop takes it over
};

/// The node of `blend`.
class blend_node final : public picture_node {
 public:
  /// The kind of this node type, for `picture::get_if`.
  static constexpr picture_kind tag = picture_kind::blend;
  /// For `blend`, which makes the node; no picture holds one made elsewhere.
  blend_node(picture top, picture bottom) noexcept
      : picture_node(tag), top_(std::move(top)), bottom_(std::move(bottom)) {}
  /// The picture over the other.
  [[nodiscard]] const picture& top() const noexcept { return top_; }
  /// The picture under the other.
  [[nodiscard]] const picture& bottom() const noexcept { return bottom_; }

 private:
  friend class picture;
  picture top_;  // not const: the release loop takes these over
  picture bottom_;
};

/// The node of `moved`.
class moved_node final : public picture_node {
 public:
  /// The kind of this node type, for `picture::get_if`.
  static constexpr picture_kind tag = picture_kind::moved;
  /// For `moved`, which makes the node; no picture holds one made elsewhere.
  moved_node(vector by, picture inner) noexcept : picture_node(tag), by_(by), inner_(std::move(inner)) {}
  /// The translation.
  [[nodiscard]] const vector& by() const noexcept { return by_; }
  /// The picture translated.
  [[nodiscard]] const picture& inner() const noexcept { return inner_; }

 private:
  friend class picture;
  const vector by_;
  picture inner_;  // not const: the release loop takes it over
};

inline picture::picture(const picture& other) noexcept : node_(other.node_) {
  if (node_ != nullptr) detail::count_up(node_->count_);
}

inline picture& picture::operator=(const picture& other) noexcept {
  picture copy(other);
  std::swap(node_, copy.node_);
  return *this;
}

inline picture& picture::operator=(picture&& other) noexcept {
  picture taken(std::move(other));
  std::swap(node_, taken.node_);
  return *this;
}

inline picture::~picture() {
  if (node_ != nullptr) release(node_);
}

inline picture_kind picture::kind() const noexcept { return node_->kind(); }

template <class Node>
const Node* picture::get_if() const noexcept {
  return node_->kind() == Node::tag ? static_cast<const Node*>(node_) : nullptr;
}

}  // namespace joinery::pictures
