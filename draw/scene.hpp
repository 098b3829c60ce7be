// The scene of a laid-out tree: on a white ground, an edge from every node
// to each child, and for every node a grey disc with a thin black ring and
// its key in black monospace text centred on it. The node at layout
// position (x, row) stands at the picture point (x, -row): y points up, so
// the root is at the top. The view is the nodes' extent widened by `margin`
// on every side, shown at 3 mm per picture unit.
//
// The walk keeps its own stack, so a tree of any height is composed without
// deepening the call stack; the key printer is called once per node, in
// pre-order, before any file is touched.
#pragma once

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "../picture/picture.hpp"
#include "shadow.hpp"

namespace joinery::drawing {

inline constexpr double margin = 15.0;
inline constexpr double radius = 3.75;
inline constexpr double stroke_width = 0.46875;

// The drawing's paints, outline and font, made once on first use.
[[nodiscard]] const pictures::picture& node_fill();
[[nodiscard]] const pictures::picture& ink();
[[nodiscard]] const pictures::area& stroke();
[[nodiscard]] const pictures::font& label_font();

// A node: the black ring over the disc filled with `fill`, both one path.
[[nodiscard]] pictures::picture mk_circle(pictures::point centre);
[[nodiscard]] pictures::picture mk_circle(pictures::point centre, pictures::picture fill);
// One straight stroke from `from` to `to`.
[[nodiscard]] pictures::picture line(pictures::point from, pictures::point to);
[[nodiscard]] pictures::picture line(pictures::point from, pictures::point to, pictures::picture paint);
// A label centred on `at`: each byte advances 2.25, the baseline lies 0.9375 below.
[[nodiscard]] pictures::picture text(std::string label, pictures::point at);
[[nodiscard]] pictures::picture text(std::string label, pictures::point at, pictures::picture paint);

// A picture with the physical size and the view under which it is shown.
struct scene {
  pictures::picture image;
  pictures::size size_mm;
  pictures::box view;
};

namespace detail {

// The running extent of the node centres.
struct bounds {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  void include(pictures::point p) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
};

[[nodiscard]] pictures::picture white_ground();

// The physical size and the view of a scene.
struct framing {
  pictures::size size_mm;
  pictures::box view;
};
// The framing of the nodes' extent.
[[nodiscard]] framing frame(bounds extent);

}  // namespace detail

// The layers of the scene of a laid-out tree, bottom first: for each node
// in pre-order, the edge into it from its parent when it has one, and after
// its whole left and right subtrees its own disc, ring and label. The white
// ground, below them all, is not among them. `label(node)` gives the label of
// a node; it is called once per node, in pre-order, and before any layer of
// the node's subtrees. Each layer is handed to `take` as it is made.
template <class Key, class Label, class Take>
void for_each_layer(const shadow_tree<Key>& laid_out, Label&& label, Take&& take) {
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
    // Negated as an integer, so the root row is 0, not -0.
    const point p{static_cast<double>(n->xcoord), static_cast<double>(-n->ycoord)};
    if (parent != nullptr) take(line(*parent, p));
    stack.push_back({n, p, label(*n)});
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
    take(pictures::blend(text(std::string(std::move(v.label)), v.at), mk_circle(v.at)));
    stack.pop_back();
  }
}

// The extent of a laid-out tree's node centres, framed with the margin.
template <class Key>
[[nodiscard]] detail::framing frame_of(const shadow_tree<Key>& laid_out) {
  detail::bounds extent;
  for (const layout_node<Key>& n : laid_out.nodes()) {
    extent.include({static_cast<double>(n.xcoord), static_cast<double>(-n.ycoord)});
  }
  return detail::frame(extent);
}

// Composes the scene of a laid-out tree. Bottom to top: the ground, then
// for each subtree in pre-order the edge into its root, its left subtree,
// its right subtree, and last its root's disc, ring and label.
template <class Key, class KeyPrinter>
[[nodiscard]] scene compose(const shadow_tree<Key>& laid_out, KeyPrinter&& key_printer) {
  pictures::picture below = detail::white_ground();
  for_each_layer(
      laid_out, [&](const layout_node<Key>& n) { return key_printer(n.info.second); },
      [&](pictures::picture layer) { below = pictures::blend(std::move(layer), std::move(below)); });
  const detail::framing f = frame_of(laid_out);
  return {std::move(below), f.size_mm, f.view};
}

}  // namespace joinery::drawing
