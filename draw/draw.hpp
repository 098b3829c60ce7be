// Pictures of trees as SVG files.
//
// draw(key_printer, file_name, t) lays `t` out, composes its scene (the key
// printer turns each key into its label, once per node, before the file is
// touched) and writes one SVG document into `file_name`, created or emptied
// (permissions 0666 before the umask; no directory is created). The file is
// closed on every path. A file that cannot be opened, written or closed
// raises Sys_error("<file name>: <the system's message>").
//
// Time and memory are linear in the size of the tree, and no step recurses
// on its height, so trees of any shape can be drawn.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "../picture/picture.hpp"
#include "../tree/node.hpp"
#include "detail/label_store.hpp"
#include "html_log.hpp"
#include "layout.hpp"
#include "scene.hpp"

namespace joinery::drawing {

namespace detail {

// A document written into a file a layer at a time; see svg_layer_writer,
// which is told to expect `paths` distinct paths.
class layered_file {
 public:
  layered_file(const std::string& file_name, const framing& f, std::size_t paths);
  layered_file(const layered_file&) = delete;
  layered_file& operator=(const layered_file&) = delete;
  ~layered_file();

  void add(const pictures::picture& layer);
  // Writes the document end and closes the file.
  void finish();

 private:
  struct parts;
  std::unique_ptr<parts> parts_;
};

}  // namespace detail

// The picture is never held whole: the labels are printed first, before the
// file is touched, and then the scene is written a layer at a time as
// for_each_layer makes it, so that memory is the layout, the labels and the
// writer's copies of the paths. The document is the one that writing
// compose's picture gives.
template <class KeyPrinter, class Key, class Compare>
void draw(KeyPrinter&& key_printer, const std::string& file_name, const tree<Key, Compare>& t) {
  const shadow_tree<Key> laid_out = lay_out(t);
  const std::span<const layout_node<Key>> nodes = laid_out.nodes();
  detail::label_store labels;
  labels.reserve(nodes.size());
  // The shadow holds its nodes in pre-order, the order of the calls.
  for (const layout_node<Key>& n : nodes) labels.add(key_printer(n.info.second));
  // The ground's rectangle, and a disc and an edge per node but the root.
  detail::layered_file file(file_name, frame_of(laid_out), 2 * nodes.size());
  file.add(detail::white_ground());
  for_each_layer(
      laid_out, [&](const layout_node<Key>& n) { return labels[static_cast<std::size_t>(&n - nodes.data())]; },
      [&](const pictures::picture& layer) { file.add(layer); });
  file.finish();
}

}  // namespace joinery::drawing
