// The pieces a tree drawing composes, made here from the picture model alone
// so that the writer's tests can build the drawing's pictures exactly: grey
// discs with black rings, straight black edges and monospace labels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "picture/picture.hpp"
#include "picture/sink.hpp"

namespace joinery::pictures::testing {

inline const picture& ink() {
  static const picture p = solid({0.0, 0.0, 0.0, 1.0});
  return p;
}

inline const picture& node_fill() {
  static const picture p = solid(srgb_gray(0.9));
  return p;
}

inline const picture& white() {
  static const picture p = solid({1.0, 1.0, 1.0, 1.0});
  return p;
}

inline const area& stroke() {
  static const area a = outline{.width = 0.46875};
  return a;
}

inline const font& label_font() {
  static const font f("monospace", font_slant::normal, font_weight::normal, 3.75);
  return f;
}

// The ring over the disc, both from one path.
inline picture node_circle(point centre) {
  const path p = path_circle(empty_path, centre, 3.75);
  return blend(cut_path(stroke(), p, ink()), cut_path(fill_rule::nonzero, p, node_fill()));
}

inline picture edge(point from, point to) {
  return cut_path(stroke(), path_line(path_start(empty_path, from), to), ink());
}

// A label centred on `at`: 2.25 per byte, baseline 0.9375 below.
inline picture label(const std::string& text, point at) {
  const double n = static_cast<double>(text.size());
  return moved({at.x - 2.25 * n * 0.5, at.y - 0.9375}, cut_text(label_font(), text, ink()));
}

// The label over the ring over the disc.
inline picture node_top(const std::string& text, point at) { return blend(label(text, at), node_circle(at)); }

// Keeps every chunk the writer hands it.
class recording_sink final : public byte_sink {
 public:
  void write(std::string_view bytes) override { chunks.emplace_back(bytes); }
  std::vector<std::string> chunks;
};

}  // namespace joinery::pictures::testing
