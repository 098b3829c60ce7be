/// \file
/// How a picture of a tree looks: the scale of the document, the sizes of the
/// discs, labels and lines, the colours, and how far apart neighbours stand.
///
/// Sizes are in layout units, in which neighbours on a row stand at least 15
/// apart and rows 15 apart; the document shows one of them as
/// `millimetres_per_unit` millimetres, or is `fit_width_mm` wide when that is
/// set. Rows stay 15 apart whatever the sizes, so a font or a disc far larger
/// than the default crowds them. The default style is the drawing's own: a
/// picture drawn with `style{}` is, byte for byte, the one drawn without a
/// style. Its members' initial values are the one statement of the defaults.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "../picture/color.hpp"

namespace joinery::drawing {

/// How the width of a label is reckoned, in advances of its monospace font:
/// what centres the label on its disc, and, when the style fits labels, what
/// spaces the nodes.
enum class label_measure {
  /// One advance a byte, as the drawing's own pictures are made: text of
  /// anything but ASCII stands off the centre of its disc.
  bytes,
  /// One advance a character as a monospace font shows it: two for a wide or
  /// fullwidth one (East Asian ideographs, kana, hangul, most emoji), none for
  /// a combining mark or a format character; a byte that begins no UTF-8
  /// character one. ASCII text measures the same either way.
  display_columns
};

/// What a drawing writes beside each node's disc, to the right of its ring:
/// a number that the node's subtree has, or that its record keeps for its
/// balancing scheme. A number that a tree's records do not keep (a priority
/// on a tree that is no treap, a black height on one that is not red-black)
/// is left out. `annotated` gives a drawing a text of the caller's instead.
enum class annotation {
  /// Nothing beside the discs: the drawing's own pictures.
  none,
  /// The height of the node's subtree: the nodes on its longest downward
  /// path, this one included.
  height,
  /// The number of keys in the node's subtree.
  size,
  /// One more than the size: what weight-balanced trees balance by.
  weight,
  /// A treap record's priority, in thousandths of the largest there can be
  /// (0 to 999): no child's is greater than its parent's.
  priority,
  /// A red-black record's black height: the black records on every path
  /// from it down to an empty tree, itself included when it is black.
  black_height
};

/// The look of a drawing: a plain aggregate, copied freely, whose defaults
/// are the drawing's own. Every drawing checks it with `check_style` first.
struct style {
  /// The scale of the document, in millimetres per layout unit; unused when
  /// `fit_width_mm` is set.
  double millimetres_per_unit = 3.0;
  /// The radius of the node discs.
  double radius = 3.75;
  /// The size of the labels, in a monospace font whose every advance is
  /// 0.6 x font_size.
  double font_size = 3.75;
  /// The width of the rings and the edges.
  double stroke_width = 0.46875;
  /// The colour of the discs.
  pictures::color fill = pictures::srgb_gray(0.9);
  /// The colour of the rings, the edges and the labels.
  pictures::color ink{0.0, 0.0, 0.0, 1.0};
  /// The colour of the ground, under the whole view.
  pictures::color background{1.0, 1.0, 1.0, 1.0};
  /// Whether neighbours on a row stand apart by their labels' widths, or
  /// their discs', when those need more than the fixed spacing, so that no
  /// two labels touch, and the view grows to hold the labels at its edges.
  /// Without it the spacing and the margin are fixed: in the default font,
  /// two neighbours whose labels hold more than 13 advances between them may
  /// run into each other, and a label of more than 13 may run out of the
  /// view.
  bool spacing_fits_labels = false;
  /// When set, the document is this wide, in millimetres, and as high as the
  /// drawing's proportions make it.
  std::optional<double> fit_width_mm;
  /// The colour of the discs of records that two or more of the versions
  /// drawn together share (`draw_versions`).
  pictures::color shared_fill = pictures::srgb(0.68, 0.85, 0.9);
  /// How a label's width is reckoned.
  label_measure label_width = label_measure::bytes;
  /// When set, a drawing shows the nodes of this many rows from the root and
  /// folds each subtree that hangs below them into one mark, labelled with
  /// its size and height (fold.hpp); unset, every node is drawn.
  std::optional<std::size_t> fold_depth;
  /// Whether the disc of a record that keeps a red-black colour shows it,
  /// filled with `red_fill` or `black_fill`, its label in the colour of the
  /// `background`. A record that versions drawn together share is then
  /// ringed in `shared_fill` instead of being filled with it. The records of
  /// the other schemes keep no colour, and are drawn as without it.
  bool colour_discs = true;
  /// The colour of the discs of red records.
  pictures::color red_fill = pictures::srgb(198 / 255.0, 40 / 255.0, 40 / 255.0);
  /// The colour of the discs of black records.
  pictures::color black_fill = pictures::srgb(38 / 255.0, 38 / 255.0, 38 / 255.0);
  /// What is written beside each node's disc: by default nothing.
  annotation annotate = annotation::none;
  /// The size of what is written beside the discs, in the labels' monospace
  /// font and ink.
  double annotation_size = 2.5;
};

/// The largest size, in layout units, that a style may give a disc, a font or
/// a line, and the most millimetres that it may show a layout unit as or fit
/// a document's width to. Within these bounds the size and the view of every
/// drawing are finite numbers.
inline constexpr double largest_style_size = 1e6;

/// What `check_style` raises: the member of the style it refuses, and the
/// rule that the member's value breaks. `what()` is
/// `"style: <member> must be <rule>"`.
class style_error : public std::invalid_argument {
 public:
  /// The refusal of `member`, which must be `rule`.
  style_error(std::string member, std::string rule);

  /// The name of the refused member, as `style` declares it.
  [[nodiscard]] const std::string& member() const noexcept { return member_; }
  /// What the member's value must be, such as "a number from 0 to 1e6".
  [[nodiscard]] const std::string& rule() const noexcept { return rule_; }

 private:
  std::string member_;
  std::string rule_;
};

/// Raises `style_error`, naming the first member it refuses, unless every
/// size (the annotations' too) is a number from 0 to `largest_style_size`,
/// the scale and the fitted width are numbers above 0 and at most
/// `largest_style_size`, every colour component is in [0, 1], and a fold
/// depth is at least 1. Every drawing checks its style so before it calls the
/// key printer.
void check_style(const style& s);

}  // namespace joinery::drawing
