// Reading back what a drawing's SVG document shows: its size, its view, and
// for every node drawn, in the order drawn, its disc's fill, its label and
// where the label starts. The reading knows the drawing's own element order
// (a node's disc, its ring, then its label's group) and nothing else, so
// what it finds is what a viewer would place.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace joinery::drawing::reading {

struct drawn_node {
  std::string fill;        // the disc's colour, "#RRGGBB"
  std::string label;       // as written, escaped
  double x = 0;            // where the label starts, in picture units
  double y = 0;            // its baseline
  std::string ring;        // the ring's colour
  std::string label_fill;  // the label's colour
  std::string annotation;  // the text beside the disc, if any
  double annotation_x = 0;
  double annotation_y = 0;
};

struct document_view {
  double width_mm = 0;
  double height_mm = 0;
  double min_x = 0;  // the view box in picture units
  double min_y = 0;
  double w = 0;
  double h = 0;
};

namespace detail {

inline double number_after(std::string_view text, std::string_view before, std::size_t from = 0) {
  const std::size_t at = text.find(before, from);
  if (at == std::string_view::npos) throw std::runtime_error("no " + std::string(before));
  return std::stod(std::string(text.substr(at + before.size(), 40)));
}

inline std::string_view between(std::string_view text, std::size_t from, std::string_view open,
                                std::string_view close) {
  const std::size_t start = text.find(open, from);
  if (start == std::string_view::npos) throw std::runtime_error("no " + std::string(open));
  const std::size_t end = text.find(close, start + open.size());
  if (end == std::string_view::npos) throw std::runtime_error("no " + std::string(close));
  return text.substr(start + open.size(), end - start - open.size());
}

}  // namespace detail

// The size and the view box, from the root's attributes and the top
// group's matrix(sx 0 0 -sy dx dy).
inline document_view view_of(std::string_view document) {
  document_view v;
  v.width_mm = detail::number_after(document, "width=\"");
  v.height_mm = detail::number_after(document, "height=\"");
  const std::string matrix(detail::between(document, 0, "matrix(", ")"));
  double sx = 0, zero1 = 0, zero2 = 0, minus_sy = 0, dx = 0, dy = 0;
  std::size_t at = 0;
  for (double* value : {&sx, &zero1, &zero2, &minus_sy, &dx, &dy}) {
    std::size_t used = 0;
    *value = std::stod(matrix.substr(at), &used);
    at += used;
  }
  v.min_x = -dx / sx;
  v.w = v.width_mm / sx;
  v.h = v.height_mm / -minus_sy;
  v.min_y = (dy - v.height_mm) / -minus_sy;
  return v;
}

// Every node drawn, in the order drawn. A text's group right after a
// label's is the annotation of that label's node.
inline std::vector<drawn_node> nodes_of(std::string_view document) {
  static constexpr std::string_view label_group = "<g transform=\"translate(";
  std::vector<drawn_node> nodes;
  for (std::size_t at = document.find(label_group); at != std::string_view::npos;
       at = document.find(label_group, at + 1)) {
    std::size_t used = 0;
    const std::string place(document.substr(at + label_group.size(), 60));
    const double x = std::stod(place, &used);
    const double y = std::stod(place.substr(used));
    const std::size_t text = document.find("<text", at);
    const std::string written(detail::between(document, text, ">", "</text>"));
    if (!nodes.empty() && document.substr(0, at).ends_with("</text></g>")) {
      nodes.back().annotation = written;
      nodes.back().annotation_x = x;
      nodes.back().annotation_y = y;
      continue;
    }
    drawn_node n;
    n.x = x;
    n.y = y;
    n.label = written;
    n.label_fill = std::string(detail::between(document.substr(0, document.find(">", text)), text, "fill=\"", "\""));
    // Before the group: the ring's use element, and before it the disc's.
    const std::size_t ring = document.rfind("<use ", at);
    const std::size_t disc = document.rfind("<use ", ring - 1);
    n.fill = std::string(detail::between(document.substr(0, ring), disc, "fill=\"", "\""));
    n.ring = std::string(detail::between(document.substr(0, at), ring, "stroke=\"", "\""));
    nodes.push_back(std::move(n));
  }
  return nodes;
}

}  // namespace joinery::drawing::reading
