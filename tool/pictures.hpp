// The one place where the tool draws. Every picture it writes, into a
// file, onto standard output or onto the page, is drawn here onto a sink in
// the run's style; the picture of a statement that changed a set shows it
// beside the version it came from, with the records they share marked.
// A page that follows records from one picture to the next (the
// playground) has the same pictures with folded marks opened, and where
// each picture puts every node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <joinery/draw.hpp>

#include "keys.hpp"

namespace joinery::tool {

// Each node's label, its key as the tool writes it.
inline constexpr auto label_of = [](const auto& key) -> decltype(auto) { return key_label(key); };

template <class Tree>
void draw_set(pictures::byte_sink& sink, const drawing::style& s, const Tree& t) {
  drawing::draw(label_of, sink, t, s);
}

// `after` beside `before`, the records they share marked; `before` empty
// draws `after` alone.
template <class Tree>
void draw_step(pictures::byte_sink& sink, const drawing::style& s, const Tree& before, const Tree& after) {
  if (!before) {
    draw_set(sink, s, after);
    return;
  }
  drawing::draw_versions(label_of, sink, {before, after}, s);
}

// One node of a picture, as a page that follows records needs it.
struct placed_node {
  const void* record;  // the same in every picture that holds the record
  std::size_t version;
  std::ptrdiff_t x;  // in layout units, as the layout places it
  std::ptrdiff_t y;
  std::ptrdiff_t height;  // of its subtree
  std::size_t size;
  bool shared;
  std::uint32_t folded;  // the size of the subtree a mark stands for; 0 for a node
  drawing::disc_colour colour;
  std::string label;       // its key, for a mark that of its subtree's root
  std::string annotation;  // what is written beside it
};

// Where a picture puts its nodes: its view box, in layout units, and every
// node, version by version, each version's in pre-order.
struct placed_picture {
  pictures::box view;
  std::vector<placed_node> nodes;
};

namespace detail {

template <class Tree>
[[nodiscard]] std::vector<Tree> versions_of(const Tree& before, const Tree& after) {
  if (!before) return {after};
  return {before, after};
}

}  // namespace detail

// The picture of `draw_step`, folded as `s` says with the marks of the
// records among `opened` (sorted) opened: `draw_step`'s own when none is.
template <class Tree>
void draw_step_opened(pictures::byte_sink& sink, const drawing::style& s, const Tree& before, const Tree& after,
                      std::span<const void* const> opened) {
  const std::vector<Tree> versions = detail::versions_of(before, after);
  drawing::detail::draw_onto(label_of, sink, std::span<const Tree>(versions), s, opened);
}

// Where that picture puts each node.
template <class Tree>
[[nodiscard]] placed_picture place_step(const drawing::style& s, const Tree& before, const Tree& after,
                                        std::span<const void* const> opened) {
  using record = typename Tree::record;
  const std::vector<Tree> versions = detail::versions_of(before, after);
  const drawing::pens pens(s);
  const auto& printer = label_of;
  const auto d = drawing::detail::lay_out_drawing(printer, std::span<const Tree>(versions), s, pens, opened);
  placed_picture placed{d.frame.view, {}};
  std::size_t first_label = 0;
  for (std::size_t v = 0; v < versions.size(); ++v) {
    // The records in pre-order, the order of the shadow's nodes: those the
    // folded drawing kept, or all of them.
    std::vector<const record*> records;
    if (!d.records.empty()) {
      for (const void* r : d.records[v]) records.push_back(static_cast<const record*>(r));
    } else {
      std::vector<const record*> pending;
      if (versions[v]) pending.push_back(versions[v].get());
      while (!pending.empty()) {
        const record* r = pending.back();
        pending.pop_back();
        records.push_back(r);
        if (r->right) pending.push_back(r->right.get());
        if (r->left) pending.push_back(r->left.get());
      }
    }
    const auto nodes = d.versions[v].nodes();
    for (std::size_t i = 0; i < records.size(); ++i) {
      const record* r = records[i];
      const std::size_t label = first_label + i;
      placed.nodes.push_back({r, v, nodes[i].xcoord, nodes[i].ycoord, nodes[i].info.first, r->size,
                              !d.shared.empty() && d.shared[v][i], d.folded.empty() ? 0 : d.folded[v][i],
                              d.colours.empty() ? drawing::disc_colour::none : d.colours[label], key_label(r->key),
                              d.annotated ? std::string(d.annotations[label]) : std::string()});
    }
    first_label += records.size();
  }
  return placed;
}

}  // namespace joinery::tool
