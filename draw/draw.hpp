// Pictures of trees as SVG documents: into a file, onto a stream or as a
// string.
//
// draw(key_printer, file_name, t, s) lays `t` out, composes its scene in the
// style `s` (the key printer turns each key into its label, once per node,
// in pre-order, before anything is written) and writes one SVG document into
// `file_name`, created or emptied (permissions 0666 before the umask; no
// directory is created). The file is closed on every path. A file that
// cannot be opened, written or closed raises Sys_error("<file name>: <the
// system's message>"); a name holding a NUL byte, which no file can have,
// raises Sys_error("<file name>: the file name holds a NUL byte") before any
// file is touched. draw(key_printer, out, t, s) writes the same bytes onto
// the stream `out` and flushes it; a stream found failed after a write or
// the flush raises std::ios_base::failure, and may then hold part of the
// document. draw_to_string returns the same bytes. The default style writes
// the drawing's own pictures, byte for byte.
//
// Every drawing checks its style first: one that check_style refuses raises
// std::invalid_argument. Whatever the key printer raises passes through
// before anything is written.
//
// Time and memory are linear in the size of the tree, and no step recurses
// on its height, so trees of any shape can be drawn.
#pragma once

#include <cmath>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "../picture/picture.hpp"
#include "../picture/sink.hpp"
#include "../picture/svg.hpp"
#include "../tree/node.hpp"
#include "detail/label_store.hpp"
#include "file.hpp"
#include "html_log.hpp"
#include "layout.hpp"
#include "scene.hpp"
#include "style.hpp"

namespace joinery::drawing {

namespace detail {

// A document's file, created or emptied when it is made. close() closes it
// and reports failures; the destructor closes it without a word while a
// failure passes through.
class svg_file final : public pictures::byte_sink {
 public:
  explicit svg_file(const std::string& file_name);

  void write(std::string_view bytes) override;
  std::size_t write_some(std::string_view bytes) override;
  void close();

 private:
  output_file file_;
};

// Flushes `out`, raising std::ios_base::failure if it is found failed.
void flush(std::ostream& out);

// The separation that fits the labels of a laid-out tree, which the
// drawing's labels hold in the shadow's order.
template <class Key>
class label_spacing {
 public:
  label_spacing(const pens& p, const label_store& labels, const shadow_tree<Key>& shadow)
      : pens_(&p), labels_(&labels), first_node_(shadow.nodes().data()) {}

  [[nodiscard]] std::size_t label_bytes(const layout_node<Key>& n) const noexcept {
    return (*labels_)[static_cast<std::size_t>(&n - first_node_)].size();
  }
  [[nodiscard]] std::ptrdiff_t operator()(const layout_node<Key>& left, const layout_node<Key>& right) const noexcept {
    return pens_->separation(label_bytes(left), label_bytes(right));
  }

 private:
  const pens* pens_;
  const label_store* labels_;
  const layout_node<Key>* first_node_;
};

// A drawing made ready to be written: every label printed, the tree laid
// out, and the frame.
template <class Key>
struct laid_out_drawing {
  shadow_tree<Key> shadow;
  // Every node's label, in pre-order.
  label_store labels;
  framing frame;
};

// Prints the labels, lays the tree out and frames it.
template <class Tree, class KeyPrinter>
[[nodiscard]] laid_out_drawing<typename Tree::key_type> lay_out_drawing(KeyPrinter& key_printer, const Tree& t,
                                                                        const style& s, const pens& p) {
  using Key = typename Tree::key_type;
  laid_out_drawing<Key> d{node_of_tree(t), {}, {}};
  // The shadow holds its nodes in pre-order, the order of the calls.
  d.labels.reserve(d.shadow.size());
  for (const layout_node<Key>& n : d.shadow.nodes()) d.labels.add(key_printer(n.info.second));

  const label_spacing<Key> fitted(p, d.labels, d.shadow);
  if (s.spacing_fits_labels) {
    place_nodes(d.shadow, fitted);
  } else {
    place_nodes(d.shadow);
  }
  bounds extent;
  include_nodes(extent, d.shadow, p, [&](const layout_node<Key>& n) { return fitted.label_bytes(n); });
  d.frame = frame(extent, s);
  return d;
}

// Writes a laid-out drawing a layer at a time: the ground, then the layers
// of the tree.
template <class Key>
void write_drawing(const laid_out_drawing<Key>& d, const pens& p, pictures::byte_sink& sink) {
  // The ground's rectangle, and a disc and an edge per node but the root.
  pictures::svg_layer_writer writer(sink, d.frame.size_mm, d.frame.view, 2 * d.shadow.size());
  writer.add(p.ground());
  const layout_node<Key>* first = d.shadow.nodes().data();
  for_each_layer(
      d.shadow, p, [&](const layout_node<Key>& n) { return d.labels[static_cast<std::size_t>(&n - first)]; },
      [](const layout_node<Key>&) { return false; }, [&](const pictures::picture& layer) { writer.add(layer); });
  writer.finish();
}

template <class Tree, class KeyPrinter>
void draw_to_file(KeyPrinter& key_printer, const std::string& file_name, const Tree& t, const style& s) {
  check_style(s);
  const pens p(s);
  const auto d = lay_out_drawing(key_printer, t, s, p);
  svg_file file(file_name);
  write_drawing(d, p, file);
  file.close();
}

template <class Tree, class KeyPrinter>
void draw_to_stream(KeyPrinter& key_printer, std::ostream& out, const Tree& t, const style& s) {
  check_style(s);
  const pens p(s);
  const auto d = lay_out_drawing(key_printer, t, s, p);
  pictures::ostream_sink sink(out);
  write_drawing(d, p, sink);
  flush(out);
}

template <class Tree, class KeyPrinter>
[[nodiscard]] std::string draw_as_string(KeyPrinter& key_printer, const Tree& t, const style& s) {
  check_style(s);
  const pens p(s);
  const auto d = lay_out_drawing(key_printer, t, s, p);
  std::string document;
  pictures::string_sink sink(document);
  write_drawing(d, p, sink);
  return document;
}

}  // namespace detail

// The picture is never held whole: the labels are printed first, before
// anything is written, and then the scene is written a layer at a time as
// for_each_layer makes it, so that memory is the layout, the labels and the
// writer's copies of the paths. The document is the one that writing
// compose's picture gives.
template <class KeyPrinter, class Key, class Compare, class Storage>
void draw(KeyPrinter&& key_printer, const std::string& file_name, const tree<Key, Compare, Storage>& t,
          const style& s = {}) {
  detail::draw_to_file(key_printer, file_name, t, s);
}

template <class KeyPrinter, class Key, class Compare, class Storage>
void draw(KeyPrinter&& key_printer, std::ostream& out, const tree<Key, Compare, Storage>& t, const style& s = {}) {
  detail::draw_to_stream(key_printer, out, t, s);
}

template <class KeyPrinter, class Key, class Compare, class Storage>
[[nodiscard]] std::string draw_to_string(KeyPrinter&& key_printer, const tree<Key, Compare, Storage>& t,
                                         const style& s = {}) {
  return detail::draw_as_string(key_printer, t, s);
}

}  // namespace joinery::drawing
