// Writing a picture a layer at a time gives the document of the whole
// picture, byte for byte and chunk for chunk, even though every layer is
// dropped as soon as it is added.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "picture/svg.hpp"
#include "tree_scene.hpp"

namespace joinery::pictures::layers_test {
namespace {

using testing::edge;
using testing::ink;
using testing::node_top;
using testing::recording_sink;
using testing::white;

const size size_mm{3000, 360};
const box view{{-15, -105}, {1000, 120}};

// Layer i of a sequence; made afresh on each call, so equal paths in
// different layers are equal values built apart.
using layer_maker = std::function<picture(int)>;

struct layers_row {
  const char* name;
  int count;
  layer_maker layer;
};

TEST(SvgLayers, WriteWhatTheWholePictureWrites) {
  const layers_row rows[] = {
      {"no layers", 0, [](int) { return white(); }},
      {"one layer", 1, [](int) { return white(); }},
      {"a forest of nodes and edges", 6000,
       [](int i) {
         const point at{0.5 * (i / 2), -15.0 * (i % 7)};
         return i % 2 == 0 ? edge({at.x - 4, 0}, at) : node_top(std::to_string(i), at);
       }},
      {"the same circle in every layer", 3000,
       [](int i) {
         return cut_path(fill_rule::nonzero, path_circle(empty_path, {1, 2}, 3.75), solid({0, 0, 0.1 * (i % 3), 1}));
       }},
      {"paths that recur many layers apart", 5000,
       [](int i) {
         return edge({0, 0}, {static_cast<double>(i % 1700), -0.0});
       }},
      {"translations and uncut solids", 400,
       [](int i) {
         return moved({1.0 * i, -2}, blend(white(), moved({0.5, 0.25}, solid({0.5, 0.5, 0.5, 0.5}))));
       }},
  };
  for (const layers_row& row : rows) {
    picture whole = white();
    recording_sink layered;
    {
      svg_layer_writer writer(layered, size_mm, view);
      writer.add(white());
      for (int i = 0; i < row.count; ++i) {
        writer.add(row.layer(i));  // the writer's is the only handle left
        whole = blend(row.layer(i), std::move(whole));
      }
      writer.finish();
    }
    recording_sink at_once;
    render_svg(at_once, size_mm, view, whole);
    EXPECT_EQ(layered.chunks, at_once.chunks) << row.name;
  }
}

// How many paths the writer is told to expect sizes its table and nothing
// else: too few, none, exactly enough, far too many and more than could ever
// be had (past the 32-bit identifiers, or the largest size at all) all give
// the same chunks, and neither fail nor hang.
TEST(SvgLayers, TheExpectedPathCountChangesNothing) {
  const auto layer = [](int i) {
    const point at{0.5 * (i / 2), -15.0 * (i % 7)};
    return i % 2 == 0 ? edge({at.x - 4, 0}, at) : node_top(std::to_string(i), at);
  };
  const auto written = [&](std::size_t expected_paths) {
    recording_sink sink;
    svg_layer_writer writer(sink, size_mm, view, expected_paths);
    writer.add(white());
    for (int i = 0; i < 3000; ++i) writer.add(layer(i));
    writer.finish();
    return sink.chunks;
  };
  const auto unhinted = written(0);
  for (const std::size_t expected : {std::size_t{1}, std::size_t{2501}, std::size_t{1} << 20, std::size_t{1} << 32,
                                     std::size_t{1} << 40, std::numeric_limits<std::size_t>::max()}) {
    EXPECT_EQ(written(expected), unhinted) << expected;
  }
}

TEST(SvgLayers, AFailingSinkReachesTheCaller) {
  struct full_sink final : byte_sink {
    void write(std::string_view) override { throw std::runtime_error("full"); }
  } sink;
  EXPECT_THROW(
      {
        svg_layer_writer writer(sink, size_mm, view);
        for (int i = 0; i < 2000; ++i) writer.add(node_top(std::to_string(i), {1.0 * i, 0}));
        writer.finish();
      },
      std::runtime_error);
}

}  // namespace
}  // namespace joinery::pictures::layers_test
