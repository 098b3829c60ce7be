/// \file
/// Pictures of trees as SVG documents: into a file, onto a stream, onto any
/// byte sink or as a string, of one tree or of several versions side by side.
///
/// `draw(key_printer, file_name, t, s)` lays `t` out, composes its scene in
/// the style `s` (the key printer turns each key into its label, once per
/// node, in pre-order, before anything is written) and writes one SVG
/// document into `file_name`, created or emptied (permissions 0666 before the
/// umask; no directory is created). The file is closed on every path. A file
/// that cannot be opened, written or closed raises
/// `Sys_error("<file name>: <the system's message>")`; a name holding a NUL
/// byte, which no file can have, raises
/// `Sys_error("<file name>: the file name holds a NUL byte")` before the key
/// printer runs or any file is touched. `draw(key_printer, out, t, s)` writes
/// the same bytes onto the stream `out` and flushes it; a stream found failed
/// after a write or the flush raises `std::ios_base::failure`, and may then
/// hold part of the document. `draw(key_printer, sink, t, s)` hands the same
/// bytes to a `pictures::byte_sink` of the caller's, which is the way for a
/// program to put pictures where it likes (a pipe, a socket, memory) and to
/// report its own failures: whatever the sink throws passes through. The
/// sink is first written once the labels are printed and the layout made.
/// `draw_to_string` returns the same bytes. The default style writes the
/// drawing's own pictures, byte for byte.
///
/// `draw_versions` draws several versions of a tree in one document, left to
/// right in the order given: each is laid out alone, as `draw` lays it out,
/// and stands `version_gap` to the right of the room the one before needs (an
/// empty version takes the room of a node at its place, and no version at
/// all is drawn as the empty tree). A record that two or more of the
/// versions hold, the same record by identity, has its disc filled with the
/// style's shared fill, so that a reader sees what an update copied and what
/// it shared; a version that shares nothing looks as it does alone, and a
/// single version is drawn exactly as `draw` draws it. The key printer is
/// called once per node drawn, version by version.
///
/// A style with a `fold_depth` draws each tree folded (fold.hpp): the nodes
/// of its first `fold_depth` rows, and for each subtree below them one mark,
/// a triangle labelled with the subtree's size and height; the key printer
/// is called for the keys drawn alone, and a mark is filled with the shared
/// fill when another version holds its record. The drawing is then linear in
/// what is drawn, and for several versions in their sizes too; for a tree
/// whose records keep no height (of a scheme other than AVL), the heights of
/// the marks are counted, which reads every record once.
///
/// What a drawing shows of the balancing scheme: a tree whose records keep a
/// red-black colour has its discs filled red or black (the style's
/// `colour_discs`, on by default; no other scheme's records keep a colour,
/// so their pictures are as they always were), and a style may have a
/// number written beside every disc (`annotate`): the height, size or
/// weight of the node's subtree, or the priority or black height that its
/// record keeps. `annotated(key_printer, annotate)` gives each node a text
/// of the caller's there instead, made from the subtree rooted at it;
/// `annotated(key_printer, augmented_values())` the augmented value that
/// each record of an augmented set or map keeps (augmented_values.hpp).
/// In a folded drawing the nodes drawn show their colours and numbers as
/// they would unfolded; a mark, which stands for many records, shows no
/// colour, and beside it only the numbers it does not already show (a
/// priority or a black height, or an annotator's text).
///
/// Every drawing checks its style first: one that `check_style` refuses
/// raises `style_error`, a `std::invalid_argument`. Whatever the key printer
/// raises passes through before anything is written.
///
/// Time and memory are linear in the number of nodes drawn (versions add a
/// hash table of their records), and no step recurses on a tree's height, so
/// trees of any shape can be drawn. The trees are only read.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "../picture/number.hpp"
#include "../picture/picture.hpp"
#include "../picture/sink.hpp"
#include "../picture/svg.hpp"
#include "../tree/node.hpp"
#include "augmented_values.hpp"
#include "detail/label_store.hpp"
#include "detail/shared_records.hpp"
#include "file.hpp"
#include "fold.hpp"
#include "html_log.hpp"
#include "layout.hpp"
#include "record_marks.hpp"
#include "scene.hpp"
#include "style.hpp"

/// Pictures of trees: the tidy layout, the scene in a style, and the drawing
/// of trees and of their versions as SVG documents.
namespace joinery::drawing {

/// The room between two versions drawn side by side, beyond the room their
/// nodes need.
inline constexpr double version_gap = static_cast<double>(2 * spacing);

namespace detail {

template <class T>
struct is_tree : std::false_type {};
template <class Key, class Compare, class Storage, class Balance>
struct is_tree<tree<Key, Compare, Storage, Balance>> : std::true_type {};

template <class Versions>
concept range_of_trees = std::ranges::input_range<Versions> && is_tree<std::ranges::range_value_t<Versions>>::value;

// A document's file: its name is checked at once, and the file is created
// or emptied at the first write, once the key printer has run. close()
// closes it and reports failures; the destructor closes it without a word
// while a failure passes through.
class svg_file final : public pictures::byte_sink {
 public:
  explicit svg_file(std::string file_name);

  void write(std::string_view bytes) override;
  std::size_t write_some(std::string_view bytes) override;
  void close();

 private:
  output_file& opened();

  std::string name_;
  std::optional<output_file> file_;
};

// Flushes `out`, raising std::ios_base::failure if it is found failed.
void flush(std::ostream& out);

// The separation that fits the labels of a laid-out version, which the
// drawing's labels hold from `first_label` on, in the shadow's order, and
// its annotations, when there are any, likewise.
template <class Key>
class label_spacing {
 public:
  label_spacing(const pens& p, const label_store& labels, const label_store* annotations,
                const shadow_tree<Key>& shadow, std::size_t first_label)
      : pens_(&p),
        labels_(&labels),
        annotations_(annotations),
        first_node_(shadow.nodes().data()),
        first_label_(first_label) {}

  [[nodiscard]] std::size_t label_columns(const layout_node<Key>& n) const noexcept {
    return pens_->columns((*labels_)[index(n)]);
  }
  [[nodiscard]] std::size_t annotation_columns(const layout_node<Key>& n) const noexcept {
    return annotations_ == nullptr ? 0 : pens_->columns((*annotations_)[index(n)]);
  }
  [[nodiscard]] std::ptrdiff_t operator()(const layout_node<Key>& left, const layout_node<Key>& right) const noexcept {
    if (annotations_ == nullptr) return pens_->separation(label_columns(left), label_columns(right));
    return pens_->separation(label_columns(left), annotation_columns(left), label_columns(right));
  }

 private:
  [[nodiscard]] std::size_t index(const layout_node<Key>& n) const noexcept {
    return first_label_ + static_cast<std::size_t>(&n - first_node_);
  }

  const pens* pens_;
  const label_store* labels_;
  const label_store* annotations_;
  const layout_node<Key>* first_node_;
  std::size_t first_label_;
};

// A drawing made ready to be written: every label printed, every version
// laid out and moved to its place in the row, the marks of the records that
// versions share, the colours and annotations of the nodes, and the frame.
template <class Key>
struct laid_out_drawing {
  std::vector<shadow_tree<Key>> versions;
  // Every node's label, version by version, each version's in pre-order.
  label_store labels;
  // For each version, whether each node by pre-order index is a shared
  // record; none when a single version is drawn.
  std::vector<std::vector<bool>> shared;
  // When the style folds (fold.hpp), for each version, by pre-order index:
  // the size of the subtree that each mark stands for, 0 for a node, and
  // each node's record; none when nothing folds.
  std::vector<std::vector<std::uint32_t>> folded;
  std::vector<std::vector<const void*>> records;
  // Every node's colour, as the labels are held; none when the records keep
  // no colour or the style shows none.
  std::vector<disc_colour> colours;
  // Every node's annotation, as the labels are held, when `annotated`.
  label_store annotations;
  bool annotated = false;
  framing frame;
};

// Whether a key printer gives annotations too (`annotated`).
template <class KeyPrinter, class Tree>
concept annotating_printer = requires(KeyPrinter& printer, const Tree& subtree) {
  printer.annotation(subtree);
};

// Whether a mark of a folded drawing shows `a` itself: its size inside it
// and its height under it.
[[nodiscard]] constexpr bool mark_shows(annotation a) noexcept {
  return a == annotation::height || a == annotation::size || a == annotation::weight;
}

// Reads the colour and the annotation of every node of the versions, as
// the labels are held, into `d`, whose versions are their shadows: folded
// as `s` says, with the marks of the records among `opened` opened.
template <class Tree, class KeyPrinter>
void mark_records(laid_out_drawing<typename Tree::key_type>& d, KeyPrinter& key_printer, std::span<const Tree> versions,
                  const style& s, std::size_t nodes, std::span<const void* const> opened) {
  const bool colours = keeps_colour<Tree> && s.colour_discs;
  if (colours) d.colours.reserve(nodes);
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const auto shadow = std::as_const(d.versions[i]).nodes();
    std::size_t k = 0;
    const auto mark = [&](const Tree& subtree, bool folds) {
      if (colours) d.colours.push_back(folds ? disc_colour::none : colour_of(subtree));
      if constexpr (annotating_printer<KeyPrinter, Tree>) {
        const auto& text = key_printer.annotation(subtree);
        d.annotations.add(std::string_view(text));
      } else if (d.annotated) {
        char buffer[pictures::number_text_capacity];
        d.annotations.add(folds && mark_shows(s.annotate)
                              ? std::string_view()
                              : annotation_text(s.annotate, subtree, shadow[k].info.first, buffer));
      }
      ++k;
    };
    if (s.fold_depth) {
      for_each_drawn(versions[i], folding{*s.fold_depth, opened},
                     [&](const drawn_subtree<Tree>& drawn) { mark(drawn.subtree, drawn.folds); });
    } else {
      for_each_subtree(versions[i], [&](const Tree& subtree) { mark(subtree, false); });
    }
  }
}

// Moves every node of a laid-out version `dx` to the right.
template <class Key>
void move_right(shadow_tree<Key>& shadow, std::ptrdiff_t dx) noexcept {
  for (layout_node<Key>& n : shadow.nodes()) n.xcoord += dx;
}

// Prints the labels, lays the versions out side by side, marks the shared
// records and frames it all. When the style folds, the marks whose records
// are among `opened` (sorted) are opened.
template <class Tree, class KeyPrinter>
[[nodiscard]] laid_out_drawing<typename Tree::key_type> lay_out_drawing(KeyPrinter& key_printer,
                                                                        std::span<const Tree> versions, const style& s,
                                                                        const pens& p,
                                                                        std::span<const void* const> opened = {}) {
  using Key = typename Tree::key_type;
  laid_out_drawing<Key> d;
  d.versions.reserve(versions.size());
  std::size_t nodes = 0;
  std::vector<std::vector<std::size_t>> places;
  for (const Tree& t : versions) {
    if (s.fold_depth) {
      folded_shadow<Key> f = node_of_folded_tree(t, folding{*s.fold_depth, opened});
      d.versions.push_back(std::move(f.shadow));
      d.folded.push_back(std::move(f.folded));
      d.records.push_back(std::move(f.records));
      places.push_back(std::move(f.places));
    } else {
      d.versions.push_back(node_of_tree(t));
    }
    nodes += d.versions.back().size();
  }

  // The shadows hold their nodes in pre-order, the order of the calls; a
  // mark's label is the size of its subtree.
  d.labels.reserve(nodes);
  for (std::size_t i = 0; i < d.versions.size(); ++i) {
    const auto shadow_nodes = d.versions[i].nodes();
    for (std::size_t j = 0; j < shadow_nodes.size(); ++j) {
      if (!d.folded.empty() && d.folded[i][j] != 0) {
        d.labels.add(pictures::d_text(d.folded[i][j]));
      } else {
        d.labels.add(key_printer(shadow_nodes[j].info.second));
      }
    }
  }
  d.annotated = annotating_printer<KeyPrinter, Tree> || s.annotate != annotation::none;
  if (d.annotated || (keeps_colour<Tree> && s.colour_discs)) {
    mark_records(d, key_printer, versions, s, nodes, opened);
  }

  bounds extent;
  std::size_t first_label = 0;
  for (std::size_t i = 0; i < d.versions.size(); ++i) {
    shadow_tree<Key>& shadow = d.versions[i];
    const label_spacing<Key> fitted(p, d.labels, d.annotated ? &d.annotations : nullptr, shadow, first_label);
    if (s.spacing_fits_labels) {
      place_nodes(shadow, fitted);
    } else {
      place_nodes(shadow);
    }
    bounds own;
    const auto label_columns = [&](const layout_node<Key>& n) { return fitted.label_columns(n); };
    if (d.annotated) {
      include_nodes(own, shadow, p, label_columns,
                    [&](const layout_node<Key>& n) { return fitted.annotation_columns(n); });
    } else {
      include_nodes(own, shadow, p, label_columns);
    }
    // The first version stands where its layout put it.
    const std::ptrdiff_t dx =
        i == 0 ? 0 : static_cast<std::ptrdiff_t>(std::ceil(extent.max_x + version_gap - own.min_x));
    if (dx != 0) move_right(shadow, dx);
    extent.include(own, static_cast<double>(dx));
    first_label += shadow.size();
  }

  // No version at all is drawn as the empty tree.
  if (versions.empty()) extent.include({0.0, 0.0}, p.reach_x(0), p.reach_y());
  if (versions.size() > 1) {
    d.shared = s.fold_depth ? shared_records(versions, std::span<const std::vector<std::size_t>>(places))
                            : shared_records(versions);
  }
  d.frame = frame(extent, s);
  return d;
}

// Writes a laid-out drawing a layer at a time: the ground, then each
// version's layers.
template <class Key>
void write_drawing(const laid_out_drawing<Key>& d, const pens& p, pictures::byte_sink& sink) {
  std::size_t nodes = 0;
  for (const shadow_tree<Key>& shadow : d.versions) nodes += shadow.size();
  // The ground's rectangle, and a disc and an edge per node but the root.
  pictures::svg_layer_writer writer(sink, d.frame.size_mm, d.frame.view, 2 * nodes);
  writer.add(p.ground());
  const auto take = [&](const pictures::picture& layer) { writer.add(layer); };
  std::size_t first_label = 0;
  for (std::size_t i = 0; i < d.versions.size(); ++i) {
    const shadow_tree<Key>& shadow = d.versions[i];
    const layout_node<Key>* first = shadow.nodes().data();
    const auto index = [first](const layout_node<Key>& n) { return static_cast<std::size_t>(&n - first); };
    const auto label = [&](const layout_node<Key>& n) { return d.labels[first_label + index(n)]; };
    const auto shared = [&](const layout_node<Key>& n) { return !d.shared.empty() && d.shared[i][index(n)]; };
    const auto folded = [&](const layout_node<Key>& n) { return d.folded[i][index(n)]; };
    if (!d.colours.empty() || d.annotated) {
      const auto look = [&](const layout_node<Key>& n) {
        node_look l;
        l.shared = shared(n);
        if (!d.colours.empty()) l.colour = d.colours[first_label + index(n)];
        if (d.annotated) l.annotation = d.annotations[first_label + index(n)];
        return l;
      };
      if (d.folded.empty()) {
        for_each_layer(shadow, p, label, look, take);
      } else {
        for_each_layer(shadow, p, label, look, folded, take);
      }
    } else if (d.folded.empty()) {
      for_each_layer(shadow, p, label, shared, take);
    } else {
      for_each_layer(shadow, p, label, shared, folded, take);
    }
    first_label += shadow.size();
  }
  writer.finish();
}

// The versions of any range, kept for the drawing.
template <class Versions>
[[nodiscard]] std::vector<std::ranges::range_value_t<Versions>> kept(const Versions& versions) {
  std::vector<std::ranges::range_value_t<Versions>> held;
  for (const auto& v : versions) held.push_back(v);
  return held;
}

// The one driver: every drawing, wherever it goes, is written onto a sink.
// When the style folds, the marks of the records among `opened` (sorted)
// are opened.
template <class Tree, class KeyPrinter>
void draw_onto(KeyPrinter& key_printer, pictures::byte_sink& sink, std::span<const Tree> versions, const style& s,
               std::span<const void* const> opened = {}) {
  check_style(s);
  const pens p(s);
  const auto d = lay_out_drawing(key_printer, versions, s, p, opened);
  write_drawing(d, p, sink);
}

// The sinks of a file, a stream and a string around it.
template <class Tree, class KeyPrinter>
void draw_into_file(KeyPrinter& key_printer, const std::string& file_name, std::span<const Tree> versions,
                    const style& s) {
  svg_file file(file_name);
  draw_onto(key_printer, file, versions, s);
  file.close();
}

template <class Tree, class KeyPrinter>
void draw_onto_stream(KeyPrinter& key_printer, std::ostream& out, std::span<const Tree> versions, const style& s) {
  pictures::ostream_sink sink(out);
  draw_onto(key_printer, sink, versions, s);
  flush(out);
}

template <class Tree, class KeyPrinter>
[[nodiscard]] std::string draw_as_string(KeyPrinter& key_printer, std::span<const Tree> versions, const style& s) {
  std::string document;
  pictures::string_sink sink(document);
  draw_onto(key_printer, sink, versions, s);
  return document;
}

}  // namespace detail

/// A key printer that also gives the text written beside each node's disc,
/// as `annotated` makes it: a drawing calls `annotation(subtree)` once per
/// node, with the subtree rooted at it, after the labels are printed and in
/// the same order.
template <class KeyPrinter, class Annotate>
class annotated_printer {
 public:
  /// Prints keys with `key_printer` and annotates with `annotate`.
  annotated_printer(KeyPrinter key_printer, Annotate annotate)
      : key_printer_(std::move(key_printer)), annotate_(std::move(annotate)) {}

  /// The label of `key`, as the key printer gives it.
  template <class Key>
  decltype(auto) operator()(const Key& key) {
    return key_printer_(key);
  }
  /// The text beside the root of `subtree`, as `annotate` gives it.
  template <class Tree>
  decltype(auto) annotation(const Tree& subtree) {
    return annotate_(subtree);
  }

 private:
  KeyPrinter key_printer_;
  Annotate annotate_;
};

/// A key printer for a drawing that writes beside each node's disc what
/// `annotate(subtree)` gives for the subtree rooted at it (a tree of the
/// drawn tree's type, not empty), in place of what the style's `annotate`
/// chooses: a `std::string`, or anything else that converts to
/// `std::string_view`, whose text is copied at once; an empty text writes
/// nothing. The text is measured, and the nodes spaced for it, as labels
/// are. Whatever `annotate` throws passes through before anything is
/// written.
template <class KeyPrinter, class Annotate>
[[nodiscard]] annotated_printer<std::decay_t<KeyPrinter>, std::decay_t<Annotate>> annotated(KeyPrinter&& key_printer,
                                                                                            Annotate&& annotate) {
  return {std::forward<KeyPrinter>(key_printer), std::forward<Annotate>(annotate)};
}

/// \name Drawing one tree
/// `key_printer` is called with each key as a `const Key&`, once per node, in
/// pre-order, before anything is written, and returns its label: a
/// `std::string`, or anything else that converts to `std::string_view`,
/// whose text is copied at once. The picture is never held whole: the
/// labels are printed first, and then the scene is written a layer at a time
/// as `for_each_layer` makes it, so that memory is the layout, the labels and
/// the writer's copies of the paths. The document is the one that writing
/// `compose`'s picture gives.
///@{

/// Writes the drawing of `t` in the style `s` into the file `file_name`,
/// created or emptied, and closes it on every path. Raises
/// `std::invalid_argument` for a style that `check_style` refuses, and
/// `Sys_error` for a file that cannot be opened, written or closed, or a
/// name holding a NUL byte.
template <class KeyPrinter, class Key, class Compare, class Storage, class Balance>
void draw(KeyPrinter&& key_printer, const std::string& file_name, const tree<Key, Compare, Storage, Balance>& t,
          const style& s = {}) {
  detail::draw_into_file(key_printer, file_name, std::span(&t, 1), s);
}

/// Writes the same bytes onto `out` and flushes it. Raises
/// `std::invalid_argument` for a style that `check_style` refuses, and
/// `std::ios_base::failure` when the stream is found failed after a write or
/// the flush; `out` may then hold part of the document.
template <class KeyPrinter, class Key, class Compare, class Storage, class Balance>
void draw(KeyPrinter&& key_printer, std::ostream& out, const tree<Key, Compare, Storage, Balance>& t,
          const style& s = {}) {
  detail::draw_onto_stream(key_printer, out, std::span(&t, 1), s);
}

/// Hands the same bytes to `sink`: a few large writes (`write_some`) while
/// the document goes on and a last `write`, the first of them once the labels
/// are printed. Raises `std::invalid_argument` for a style that `check_style`
/// refuses; whatever the sink throws passes through, and the sink may then
/// hold part of the document.
template <class KeyPrinter, class Key, class Compare, class Storage, class Balance>
void draw(KeyPrinter&& key_printer, pictures::byte_sink& sink, const tree<Key, Compare, Storage, Balance>& t,
          const style& s = {}) {
  detail::draw_onto(key_printer, sink, std::span(&t, 1), s);
}

/// The same bytes as a string. Raises `std::invalid_argument` for a style
/// that `check_style` refuses.
template <class KeyPrinter, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::string draw_to_string(KeyPrinter&& key_printer, const tree<Key, Compare, Storage, Balance>& t,
                                         const style& s = {}) {
  return detail::draw_as_string(key_printer, std::span(&t, 1), s);
}

///@}

/// \name Drawing versions side by side
/// The versions are a range of trees, for instance a `std::span` or a
/// `std::vector`, or a braced list: `draw_versions(key_printer, file, {a, b})`.
/// A range is first copied into a `std::vector` of handles, which shares every
/// record with the trees given. The key printer is called as `draw` calls
/// it, version by version; each output, and each failure, is that of the
/// `draw` or `draw_to_string` with the same kind of output.
///@{

/// Writes the versions of the range into the file `file_name`.
template <class KeyPrinter, detail::range_of_trees Versions>
void draw_versions(KeyPrinter&& key_printer, const std::string& file_name, const Versions& versions,
                   const style& s = {}) {
  const auto held = detail::kept(versions);
  detail::draw_into_file(key_printer, file_name, std::span(held), s);
}

/// Writes the versions of the braced list into the file `file_name`.
template <class KeyPrinter, class Key, class Compare, class Storage, class Balance>
void draw_versions(KeyPrinter&& key_printer, const std::string& file_name,
                   std::initializer_list<tree<Key, Compare, Storage, Balance>> versions, const style& s = {}) {
  detail::draw_into_file(key_printer, file_name, std::span(versions.begin(), versions.size()), s);
}

/// Writes the versions of the range onto `out`, and flushes it.
template <class KeyPrinter, detail::range_of_trees Versions>
void draw_versions(KeyPrinter&& key_printer, std::ostream& out, const Versions& versions, const style& s = {}) {
  const auto held = detail::kept(versions);
  detail::draw_onto_stream(key_printer, out, std::span(held), s);
}

/// Writes the versions of the braced list onto `out`, and flushes it.
template <class KeyPrinter, class Key, class Compare, class Storage, class Balance>
void draw_versions(KeyPrinter&& key_printer, std::ostream& out,
                   std::initializer_list<tree<Key, Compare, Storage, Balance>> versions, const style& s = {}) {
  detail::draw_onto_stream(key_printer, out, std::span(versions.begin(), versions.size()), s);
}

/// Hands the versions of the range to `sink`.
template <class KeyPrinter, detail::range_of_trees Versions>
void draw_versions(KeyPrinter&& key_printer, pictures::byte_sink& sink, const Versions& versions, const style& s = {}) {
  const auto held = detail::kept(versions);
  detail::draw_onto(key_printer, sink, std::span(held), s);
}

/// Hands the versions of the braced list to `sink`.
template <class KeyPrinter, class Key, class Compare, class Storage, class Balance>
void draw_versions(KeyPrinter&& key_printer, pictures::byte_sink& sink,
                   std::initializer_list<tree<Key, Compare, Storage, Balance>> versions, const style& s = {}) {
  detail::draw_onto(key_printer, sink, std::span(versions.begin(), versions.size()), s);
}

/// The document of the versions of the range, as a string.
template <class KeyPrinter, detail::range_of_trees Versions>
[[nodiscard]] std::string draw_versions_to_string(KeyPrinter&& key_printer, const Versions& versions,
                                                  const style& s = {}) {
  const auto held = detail::kept(versions);
  return detail::draw_as_string(key_printer, std::span(held), s);
}

/// The document of the versions of the braced list, as a string.
template <class KeyPrinter, class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::string draw_versions_to_string(KeyPrinter&& key_printer,
                                                  std::initializer_list<tree<Key, Compare, Storage, Balance>> versions,
                                                  const style& s = {}) {
  return detail::draw_as_string(key_printer, std::span(versions.begin(), versions.size()), s);
}

///@}

}  // namespace joinery::drawing
