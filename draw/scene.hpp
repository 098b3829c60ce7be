/// \file
/// The scene of a laid-out tree: on the style's background, an edge from
/// every node to each child, and for every node a disc with a thin ring and
/// its key in monospace text centred on it; by default grey discs, black ink
/// and a white ground. The node at layout position (x, row) stands at the
/// picture point (x, -row): y points up, so the root is at the top. The view
/// is the nodes' extent widened by `margin` on every side (more where a disc,
/// or a label the style fits, needs it), shown at the style's scale.
///
/// The walk keeps its own stack, so a tree of any height is composed without
/// deepening the call stack; the key printer is called once per node, in
/// pre-order, before any file is touched.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "../picture/picture.hpp"
#include "shadow.hpp"
#include "style.hpp"

namespace joinery::drawing {

/// The least room around the nodes, on every side of the view.
inline constexpr double margin = 15.0;

/// \name The default style's pieces
/// The paints, outline and font of the default style are made once, on first
/// use, and shared by every drawing in that style: the references to them
/// stay valid for the life of the program. The nodes, edges and labels made
/// with them share them too. Making a picture may throw `std::bad_alloc`.
///@{

/// The fill of the discs: `solid` of the default style's `fill`.
[[nodiscard]] const pictures::picture& node_fill();
/// The ink of the rings, the edges and the labels: `solid` of its `ink`.
[[nodiscard]] const pictures::picture& ink();
/// The outline of the rings and the edges: its `stroke_width` wide.
[[nodiscard]] const pictures::area& stroke();
/// The font of the labels: monospace, normal, 400, of its `font_size`.
[[nodiscard]] const pictures::font& label_font();

/// A node as the default style draws it: the black ring over the disc filled
/// with `node_fill()`, both one path.
[[nodiscard]] pictures::picture mk_circle(pictures::point centre);
/// The same, the disc filled with `fill`.
[[nodiscard]] pictures::picture mk_circle(pictures::point centre, pictures::picture fill);
/// One straight stroke from `from` to `to`, in ink.
[[nodiscard]] pictures::picture line(pictures::point from, pictures::point to);
/// One straight stroke from `from` to `to`, in `paint`.
[[nodiscard]] pictures::picture line(pictures::point from, pictures::point to, pictures::picture paint);
/// A label in ink centred on `at`: each byte advances 0.6 of the font size,
/// the baseline lies a quarter of it below.
[[nodiscard]] pictures::picture text(std::string label, pictures::point at);
/// The same in `paint`.
[[nodiscard]] pictures::picture text(std::string label, pictures::point at, pictures::picture paint);

///@}

/// The colour that a node's record keeps for its balancing scheme, as its
/// disc shows it: none but for red-black records.
enum class disc_colour : unsigned char { none, red, black };

/// How one node is drawn beyond its key's label: whether the versions drawn
/// together share its record, the colour its record keeps, and the text
/// written beside its disc. The default look is the drawing's own.
struct node_look {
  bool shared = false;                     ///< Filled with the shared fill, or ringed in it when coloured.
  disc_colour colour = disc_colour::none;  ///< Filled red or black, its label in the ground's colour.
  std::string_view annotation;             ///< Written beside the disc; empty for nothing.
};

/// A style made into the picture model's paints, outline and font, once for
/// a drawing, with the sizes that place what it draws. Every picture a pen
/// makes shares its paints, outline and font, so a drawing stores each once.
/// Making the pens or a picture with them allocates a few nodes and may throw
/// `std::bad_alloc`.
class pens {
 public:
  /// The pens of `s`, which should have passed `check_style`.
  explicit pens(const style& s);

  /// The ring in ink over the disc filled with `fill`, both one path.
  [[nodiscard]] pictures::picture node(pictures::point centre, const pictures::picture& fill) const;
  /// A mark of a folded subtree (fold.hpp): a triangle in ink over `fill`, its
  /// apex a radius above `centre` and its base 1.3 radii below, wide enough
  /// for `size_label`, which stands inside it, and `"h<height>"` below it.
  [[nodiscard]] pictures::picture mark(pictures::point centre, std::string size_label, std::ptrdiff_t height,
                                       const pictures::picture& fill) const;
  /// One straight stroke, in ink.
  [[nodiscard]] pictures::picture edge(pictures::point from, pictures::point to) const { return edge(from, to, ink_); }
  /// One straight stroke, in `paint`.
  [[nodiscard]] pictures::picture edge(pictures::point from, pictures::point to, const pictures::picture& paint) const;
  /// A label centred on `at` by its width as the style measures it, in ink:
  /// its baseline lies a quarter of the font size below.
  [[nodiscard]] pictures::picture label(std::string text, pictures::point at) const {
    return label(std::move(text), at, ink_);
  }
  /// The same, in `paint`.
  [[nodiscard]] pictures::picture label(std::string text, pictures::point at, const pictures::picture& paint) const;
  /// The disc and ring of a node that looks as `look` says: filled with the
  /// fill or the shared fill, or with its record's colour, ringed then in
  /// the shared fill, wider, when its record is shared.
  [[nodiscard]] pictures::picture node(pictures::point centre, const node_look& look) const;
  /// The label of a node that looks as `look` says: in ink, or in the
  /// ground's colour on a coloured disc.
  [[nodiscard]] pictures::picture label(std::string text, pictures::point at, const node_look& look) const;
  /// What is written beside the disc centred on `at`, whose label takes
  /// `label_columns` advances: in ink, in the annotations' size, from
  /// `annotation_start(label_columns)` to the right of the centre, its
  /// baseline at the centre's height.
  [[nodiscard]] pictures::picture annotation(std::string text, pictures::point at, std::size_t label_columns) const;
  /// The background, everywhere.
  [[nodiscard]] pictures::picture ground() const { return pictures::solid(background_); }

  /// The fill of the discs.
  [[nodiscard]] const pictures::picture& fill() const noexcept { return fill_; }
  /// The fill of the discs of shared records.
  [[nodiscard]] const pictures::picture& shared_fill() const noexcept { return shared_fill_; }
  /// The ink of the rings, the edges and the labels.
  [[nodiscard]] const pictures::picture& ink() const noexcept { return ink_; }
  /// The outline of the rings and the edges.
  [[nodiscard]] const pictures::area& stroke() const noexcept { return stroke_; }
  /// The font of the labels.
  [[nodiscard]] const pictures::font& font() const noexcept { return font_; }

  /// How many advances of the font `label` takes, as the style measures it:
  /// its bytes, or its columns on display.
  [[nodiscard]] std::size_t columns(std::string_view label) const noexcept;
  /// The width of a label of `columns` advances.
  [[nodiscard]] double label_width(std::size_t columns) const noexcept {
    return advance_ * static_cast<double>(columns);
  }
  /// The least distance between the centres of two neighbours on a row with
  /// labels of these numbers of advances: when the style fits labels, half the width of
  /// each (of its label or of its disc and ring, whichever is wider) and an
  /// advance between them, rounded up to a whole unit and bounded far
  /// beyond any real drawing (2^40) so that it stays an exact integer;
  /// `spacing` when that is more, or when the style does not fit labels.
  [[nodiscard]] std::ptrdiff_t separation(std::size_t left_columns, std::size_t right_columns) const noexcept;
  /// How much room a node with a label of `columns` advances needs around its
  /// centre, to either side: `margin`, or more where its disc and ring (with
  /// as much room again) or, when the style fits labels, its label (with an
  /// advance beyond it) need more.
  [[nodiscard]] double reach_x(std::size_t columns) const noexcept;
  /// How much room a node with a label of `columns` advances and an
  /// annotation of `annotation_columns` needs to the right of its centre:
  /// `reach_x(columns)`, or more where the annotation (with one of its
  /// advances beyond it) needs more. None is `reach_x(columns)`.
  [[nodiscard]] double reach_right(std::size_t columns, std::size_t annotation_columns) const noexcept;
  /// The least distance between the centres of two neighbours on a row, the
  /// left one with an annotation of `left_annotation` advances: as
  /// `separation` gives it, the left one's room to the right growing by its
  /// annotation when the style fits labels.
  [[nodiscard]] std::ptrdiff_t separation(std::size_t left_columns, std::size_t left_annotation,
                                          std::size_t right_columns) const noexcept;
  /// How far right of a node's centre its annotation begins: past its ring,
  /// or past its label of `label_columns` advances where that is wider, by
  /// half an advance of the annotations' font.
  [[nodiscard]] double annotation_start(std::size_t label_columns) const noexcept {
    return width(label_columns) / 2 + annotation_advance_ / 2;
  }
  /// The width of an annotation of `columns` advances.
  [[nodiscard]] double annotation_width(std::size_t columns) const noexcept {
    return annotation_advance_ * static_cast<double>(columns);
  }
  /// How much room a node needs above and below its centre: `margin`, or
  /// more for a large disc or font.
  [[nodiscard]] double reach_y() const noexcept { return reach_y_; }
  /// Whether labels set the separation and the room at the edges.
  [[nodiscard]] bool fits_labels() const noexcept { return fits_labels_; }

 private:
  [[nodiscard]] double width(std::size_t columns) const noexcept;

  pictures::picture fill_;
  pictures::picture shared_fill_;
  pictures::picture ink_;
  pictures::color background_;
  pictures::area stroke_;
  pictures::font font_;
  // The paints of coloured discs, of their labels and of their rings when
  // shared, and the font of annotations.
  pictures::picture red_fill_;
  pictures::picture black_fill_;
  pictures::picture on_colour_;
  pictures::area shared_ring_;
  pictures::font annotation_font_;
  double radius_;
  double advance_;
  double drop_;
  double disc_width_;
  double reach_y_;
  double annotation_advance_;
  bool fits_labels_;
  label_measure measure_;
};

/// The pens of the default style, made once, on first use, and kept for the
/// life of the program.
[[nodiscard]] const pens& default_pens();

/// A picture with the physical size and the view under which it is shown:
/// what `pictures::render_svg` takes.
struct scene {
  pictures::picture image;  ///< The whole picture, ground included.
  pictures::size size_mm;   ///< The document's width and height, in millimetres.
  pictures::box view;       ///< The box of picture space that the document shows.
};

namespace detail {

// The running extent of what the nodes need room for.
struct bounds {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  // Room of `reach_x` to either side of `p` and `reach_y` above and below.
  void include(pictures::point p, double reach_x, double reach_y) { include(p, reach_x, reach_x, reach_y); }
  // Room of `left` to the left of `p`, `right` to its right.
  void include(pictures::point p, double left, double right, double reach_y) {
    min_x = std::min(min_x, p.x - left);
    max_x = std::max(max_x, p.x + right);
    min_y = std::min(min_y, p.y - reach_y);
    max_y = std::max(max_y, p.y + reach_y);
  }
  // The room of `other`, moved `dx` to the right.
  void include(const bounds& other, double dx) {
    min_x = std::min(min_x, other.min_x + dx);
    max_x = std::max(max_x, other.max_x + dx);
    min_y = std::min(min_y, other.min_y);
    max_y = std::max(max_y, other.max_y);
  }
};

[[nodiscard]] pictures::picture white_ground();

// The physical size and the view of a scene.
struct framing {
  pictures::size size_mm;
  pictures::box view;
};
// The framing of an extent that holds at least one node's room: the extent
// is the view, shown at the style's scale or at its fitted width.
[[nodiscard]] framing frame(bounds extent, const style& s);

// The picture point of a laid-out node. The row is negated as an integer,
// so the root row is 0, not -0.
template <class Key>
[[nodiscard]] pictures::point point_of(const layout_node<Key>& n) noexcept {
  return {static_cast<double>(n.xcoord), static_cast<double>(-n.ycoord)};
}

// Includes the room of every node of a laid-out tree; `label_columns(node)`
// is the number of advances of its label. An empty tree takes the room of a node
// without a label at the origin, as though it held one.
template <class Key, class LabelColumns>
void include_nodes(bounds& extent, const shadow_tree<Key>& laid_out, const pens& p, LabelColumns&& label_columns) {
  const double reach_y = p.reach_y();
  if (laid_out.empty()) extent.include({0.0, 0.0}, p.reach_x(0), reach_y);
  if (!p.fits_labels()) {
    // Every node then needs the same room, whatever its label.
    const double reach_x = p.reach_x(0);
    for (const layout_node<Key>& n : laid_out.nodes()) extent.include(point_of(n), reach_x, reach_y);
    return;
  }
  for (const layout_node<Key>& n : laid_out.nodes()) extent.include(point_of(n), p.reach_x(label_columns(n)), reach_y);
}

// The same, `annotation_columns(node)` being the number of advances of what
// is written beside its disc, which widens its room to the right.
template <class Key, class LabelColumns, class AnnotationColumns>
void include_nodes(bounds& extent, const shadow_tree<Key>& laid_out, const pens& p, LabelColumns&& label_columns,
                   AnnotationColumns&& annotation_columns) {
  if (laid_out.empty()) extent.include({0.0, 0.0}, p.reach_x(0), p.reach_y());
  for (const layout_node<Key>& n : laid_out.nodes()) {
    const std::size_t columns = label_columns(n);
    extent.include(point_of(n), p.reach_x(columns), p.reach_right(columns, annotation_columns(n)), p.reach_y());
  }
}

// The look of a node as `for_each_layer`'s `look` gives it: a node_look, or
// whether its record is shared.
[[nodiscard]] inline node_look as_look(bool shared) noexcept {
  node_look look;
  look.shared = shared;
  return look;
}
[[nodiscard]] inline node_look as_look(const node_look& look) noexcept { return look; }

}  // namespace detail

/// The layers of the scene of a laid-out tree, bottom first: for each node in
/// pre-order, the edge into it from its parent when it has one, and after its
/// whole left and right subtrees its own disc, ring and label. The ground,
/// below them all, is not among them. `label(node)` gives the label of a node,
/// as something that converts to `std::string` and is held until the node's own
/// layer is made; it is called once per node, in pre-order, and before any
/// layer of the node's subtrees. `look(node)`, called as the node's own layer
/// is made, says how it looks: a `node_look` (its annotation, if any, written
/// over its label, disc and ring), or a `bool` that is the look's `shared`: a
/// node marked so has its disc filled with the shared fill. A node for which
/// `folded(node)` is not 0 is the mark of a folded subtree of that many keys
/// (fold.hpp), drawn by `pens::mark` with its label as the size and its height
/// below, filled with the shared fill when its look is shared, and with its
/// look's annotation beside it; a mark shows no record's colour. Each layer
/// is handed to `take` as it is made, and nothing of it is kept here, so
/// memory beyond the layout is a stack of at most one entry per row and the
/// labels it holds. Whatever `label`, `look`, `folded` or `take` throws
/// passes through.
template <class Key, class Label, class Look, class Folded, class Take>
void for_each_layer(const shadow_tree<Key>& laid_out, const pens& p, Label&& label, Look&& look, Folded&& folded,
                    Take&& take) {
  using pictures::point;
  // A label given as a view into storage the caller keeps is held as that
  // view until its node is drawn, and copied only then.
  using label_type = std::decay_t<std::invoke_result_t<Label&, const layout_node<Key>&>>;
  struct visit {
    const layout_node<Key>* node;
    point at;
    label_type label;
    bool left_done = false;
    bool right_done = false;
  };
  std::vector<visit> stack;
  const auto enter = [&](const layout_node<Key>* n, const point* parent) {
    if (n == nullptr) return;
    const point at = detail::point_of(*n);
    if (parent != nullptr) take(p.edge(*parent, at));
    stack.push_back({n, at, label(*n)});
  };
  enter(laid_out.root(), nullptr);
  while (!stack.empty()) {
    visit& v = stack.back();
    if (!v.left_done) {
      v.left_done = true;
      const point at = v.at;
      enter(v.node->llink, &at);
      continue;
    }
    if (!v.right_done) {
      // The right subtree goes next; this node is drawn over both.
      v.right_done = true;
      const point at = v.at;
      enter(v.node->rlink, &at);
      continue;
    }
    const node_look seen = detail::as_look(look(*v.node));
    const std::size_t columns = seen.annotation.empty() ? 0 : p.columns(std::string_view(v.label));
    pictures::picture top = folded(*v.node) != 0 ? p.mark(v.at, std::string(std::move(v.label)), v.node->info.first,
                                                          seen.shared ? p.shared_fill() : p.fill())
                                                 : pictures::blend(p.label(std::string(std::move(v.label)), v.at, seen),
                                                                   p.node(v.at, seen));
    if (!seen.annotation.empty()) {
      top = pictures::blend(p.annotation(std::string(seen.annotation), v.at, columns), top);
    }
    take(std::move(top));
    stack.pop_back();
  }
}

/// The same with nothing folded.
template <class Key, class Label, class Look, class Take>
void for_each_layer(const shadow_tree<Key>& laid_out, const pens& p, Label&& label, Look&& look, Take&& take) {
  for_each_layer(
      laid_out, p, label, look, [](const layout_node<Key>&) { return std::uint32_t{0}; }, take);
}

/// The same in the default style, nothing marked.
template <class Key, class Label, class Take>
void for_each_layer(const shadow_tree<Key>& laid_out, Label&& label, Take&& take) {
  for_each_layer(
      laid_out, default_pens(), label, [](const layout_node<Key>&) { return false; }, take);
}

/// The framing of a laid-out tree drawn in the default style: the size and
/// the view that `compose` gives it.
template <class Key>
[[nodiscard]] detail::framing frame_of(const shadow_tree<Key>& laid_out) {
  detail::bounds extent;
  detail::include_nodes(extent, laid_out, default_pens(), [](const layout_node<Key>&) { return std::size_t{0}; });
  return detail::frame(extent, style{});
}

/// Composes the whole scene of a laid-out tree in the style `s`. Bottom to
/// top: the ground, then for each subtree in pre-order the edge into its
/// root, its left subtree, its right subtree, and last its root's disc, ring
/// and label. The layout is taken as it is: one meant to fit the labels is
/// made with their separation (as `draw` makes it). Raises
/// `std::invalid_argument` for a style that `check_style` refuses, before the
/// key printer is called; whatever the key printer raises passes through.
/// The key printer returns each label as something that converts to
/// `std::string` and to `std::string_view`; a view must stay valid until
/// `compose` returns. The picture is held whole: time and memory are linear
/// in the number of nodes.
template <class Key, class KeyPrinter>
[[nodiscard]] scene compose(const shadow_tree<Key>& laid_out, KeyPrinter&& key_printer, const style& s = {}) {
  check_style(s);
  const pens p(s);
  pictures::picture below = p.ground();
  std::vector<std::size_t> label_columns;
  label_columns.reserve(laid_out.size());
  for_each_layer(
      laid_out, p,
      [&](const layout_node<Key>& n) {
        auto label = key_printer(n.info.second);
        label_columns.push_back(p.columns(std::string_view(label)));
        return label;
      },
      [](const layout_node<Key>&) { return false; },
      [&](pictures::picture layer) { below = pictures::blend(std::move(layer), std::move(below)); });
  detail::bounds extent;
  const layout_node<Key>* first = laid_out.nodes().data();
  detail::include_nodes(extent, laid_out, p,
                        [&](const layout_node<Key>& n) { return label_columns[static_cast<std::size_t>(&n - first)]; });
  const detail::framing f = detail::frame(extent, s);
  return {std::move(below), f.size_mm, f.view};
}

}  // namespace joinery::drawing
