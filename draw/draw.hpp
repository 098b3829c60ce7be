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
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../picture/picture.hpp"
#include "../tree/node.hpp"
#include "html_log.hpp"
#include "layout.hpp"
#include "scene.hpp"

namespace joinery::drawing {

namespace detail {

// The labels of a drawing, by the pre-order index of their nodes: a label
// costs its bytes and one offset.
//
// The bytes lie in blocks that never move, not in one buffer that doubles
// as it grows: a million labels would have that buffer copied a dozen times
// and twice their size in fresh memory touched. Offsets count through the
// blocks as though they lay end to end, and a label never straddles two: one
// that does not fit in what is left of a block starts the next, and that
// rest stays unused. So a label starts where the one before it ended, unless
// it ends in a later block than that, when it starts at the beginning of
// the block after the earlier end. A label longer than a block takes as many
// block places as it needs, in one allocation.
class label_store {
 public:
  void add(std::string_view label) {
    std::uint64_t begin = ends_.empty() ? 0 : ends_.back();
    if (label.size() > block_size - begin % block_size) begin = round_up(begin);
    const std::uint64_t end = begin + label.size();
    if (!label.empty()) {
      const std::uint64_t blocks = (end - 1) / block_size + 1;
      if (blocks > places_.size()) {
        // The label's first block is the next one to be made, or made.
        const std::uint64_t count = blocks - places_.size();
        owned_.push_back(std::make_unique_for_overwrite<char[]>(count * block_size));
        for (std::uint64_t j = 0; j < count; ++j) places_.push_back(owned_.back().get() + j * block_size);
      }
      std::memcpy(places_[begin / block_size] + begin % block_size, label.data(), label.size());
    }
    ends_.push_back(end);
  }
  [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
    const std::uint64_t end = ends_[i];
    std::uint64_t begin = i == 0 ? 0 : ends_[i - 1];
    if (begin == end) return {};
    if (begin / block_size != (end - 1) / block_size) begin = round_up(begin);
    return {places_[begin / block_size] + begin % block_size, static_cast<std::size_t>(end - begin)};
  }
  void reserve(std::size_t labels) { ends_.reserve(labels); }

 private:
  static constexpr std::uint64_t block_size = std::uint64_t{1} << 16;
  [[nodiscard]] static std::uint64_t round_up(std::uint64_t offset) noexcept {
    return (offset + block_size - 1) / block_size * block_size;
  }

  std::vector<std::uint64_t> ends_;             // each label's end, as offsets run through the blocks
  std::vector<char*> places_;                   // where each block's bytes are
  std::vector<std::unique_ptr<char[]>> owned_;  // the allocations, of one block or more each
};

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
