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
#include <utility>
#include <vector>

#include "draw/layout.hpp"
#include "picture/picture.hpp"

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
// The scene from the composed picture and the extent of its nodes.
[[nodiscard]] scene frame(pictures::picture image, bounds extent);

}  // namespace detail

// Composes the scene of a laid-out tree. Bottom to top: the ground, then
// for each subtree in pre-order the edge into its root, its left subtree,
// its right subtree, and last its root's disc, ring and label.
template <class Key, class KeyPrinter>
[[nodiscard]] scene compose(const shadow_tree<Key>& laid_out, KeyPrinter&& key_printer) {
  using pictures::picture;
  using pictures::point;
  struct visit {
    const layout_node<Key>* node;
    point at;
    std::optional<picture> top;  // set once the node itself is drawn
    bool left_done = false;
  };
  detail::bounds extent;
  picture below = detail::white_ground();
  std::vector<visit> stack;
  const auto enter = [&](const layout_node<Key>* n, const std::optional<point>& parent) {
    if (n == nullptr) return;
    // Negated as an integer, so the root row is 0, not -0.
    const point p{static_cast<double>(n->xcoord), static_cast<double>(-n->ycoord)};
    if (parent) below = pictures::blend(line(*parent, p), std::move(below));
    picture circle = mk_circle(p);
    std::string label = key_printer(n->info.second);
    extent.include(p);
    stack.push_back({n, p, pictures::blend(text(std::move(label), p), std::move(circle))});
  };
  enter(laid_out.root(), std::nullopt);
  while (!stack.empty()) {
    visit& v = stack.back();
    if (!v.left_done) {
      v.left_done = true;
      const layout_node<Key>* left = v.node->llink;
      const point at = v.at;
      enter(left, at);
      continue;
    }
    if (v.node != nullptr) {
      // The right subtree goes next; this node is drawn over both.
      const layout_node<Key>* right = std::exchange(v.node, nullptr)->rlink;
      const point at = v.at;
      enter(right, at);
      continue;
    }
    below = pictures::blend(std::move(*v.top), std::move(below));
    stack.pop_back();
  }
  return detail::frame(std::move(below), extent);
}

}  // namespace joinery::drawing
