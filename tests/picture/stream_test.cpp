#include <gtest/gtest.h>

#include <cstddef>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "picture/svg.hpp"
#include "tree_scene.hpp"

namespace joinery::pictures::stream_test {
namespace {

using testing::edge;
using testing::ink;
using testing::node_top;
using testing::recording_sink;
using testing::white;

// Keeps only what the tests below look at, so that documents of tens of
// megabytes need not be held.
class counting_sink final : public byte_sink {
 public:
  void write(std::string_view bytes) override {
    ++chunks;
    total += bytes.size();
    largest = std::max(largest, bytes.size());
    tail = std::string(bytes.substr(bytes.size() > 64 ? bytes.size() - 64 : 0));
  }
  std::size_t chunks = 0;
  std::size_t total = 0;
  std::size_t largest = 0;
  std::string tail;
};

struct sink_full : std::runtime_error {
  sink_full() : std::runtime_error("sink full") {}
};

// Takes `accepted` chunks, then fails.
class failing_sink final : public byte_sink {
 public:
  explicit failing_sink(int accepted) : accepted_(accepted) {}
  void write(std::string_view) override {
    if (accepted_-- == 0) throw sink_full();
  }

 private:
  int accepted_;
};

// A tree-like picture of `n` distinct nodes, about 400 bytes of document each.
picture forest(int n) {
  picture p = white();
  for (int i = 0; i < n; ++i) {
    const point at{0.5 * i, -15.0 * (i % 7)};
    p = blend(node_top(std::to_string(i), at), blend(edge({0.5 * i - 4, 0}, at), p));
  }
  return p;
}

const box view{{-15, -105}, {1000, 120}};

// The ends of the elements after which pending text may be handed on: the
// head, definitions, use elements, text elements and group start tags.
std::vector<std::size_t> checkpoints(const std::string& document) {
  std::vector<std::size_t> ends;
  std::size_t tag = 0;
  for (std::size_t i = 0; i < document.size(); ++i) {
    if (document[i] == '<') tag = i;
    if (document[i] != '>') continue;
    const std::string_view t = std::string_view(document).substr(tag, i + 1 - tag);
    if (t == "</defs>" || t == "</text>" || t.starts_with("<use") || t.starts_with("<g ")) {
      ends.push_back(i + 1);
    }
  }
  return ends;
}

TEST(SvgStreaming, ChunksAreHandedOnPastTheLimitAtElementEnds) {
  const picture p = forest(20000);
  recording_sink sink;
  render_svg(sink, {3000, 360}, view, p);
  const std::string document = svg_document({3000, 360}, view, p);
  ASSERT_GT(document.size(), 20 * svg_pending_limit);

  std::string joined;
  for (const std::string& chunk : sink.chunks) joined += chunk;
  EXPECT_EQ(joined, document);

  // Where the chunks must end: at the first checkpoint past the limit.
  std::vector<std::size_t> expected;
  std::size_t start = 0;
  for (const std::size_t end : checkpoints(document)) {
    if (end - start > svg_pending_limit) {
      expected.push_back(end - start);
      start = end;
    }
  }
  expected.push_back(document.size() - start);
  std::vector<std::size_t> got;
  for (const std::string& chunk : sink.chunks) got.push_back(chunk.size());
  EXPECT_EQ(got, expected);
  for (std::size_t i = 0; i + 1 < sink.chunks.size(); ++i) {
    EXPECT_GT(sink.chunks[i].size(), svg_pending_limit);
    EXPECT_LE(sink.chunks[i].size(), svg_pending_limit + 256) << "more than one element past";
  }
}

// A sink may take only a first part of what it is offered while the
// document goes on (a file takes whole pages); the rest stays pending, ahead
// of the text that follows, and is offered again at the next checkpoint past
// the limit. Whatever each sink takes, the bytes arrive whole and in order,
// and the last call hands over everything that is left.
class partial_sink final : public byte_sink {
 public:
  explicit partial_sink(std::size_t unit) : unit_(unit) {}
  void write(std::string_view bytes) override {
    received += bytes;
    ++writes;
  }
  std::size_t write_some(std::string_view bytes) override {
    offered.push_back(bytes.size());
    const std::size_t taken = unit_ == 0 ? 0 : bytes.size() / unit_ * unit_;
    received += bytes.substr(0, taken);
    return taken;
  }
  std::string received;
  std::vector<std::size_t> offered;
  int writes = 0;

 private:
  std::size_t unit_;
};

TEST(SvgStreaming, SinksThatTakePartOfTheirTextGetAllOfIt) {
  const picture p = forest(5000);
  const std::string document = svg_document({3000, 360}, view, p);
  for (const std::size_t unit : {std::size_t{1}, std::size_t{4096}, std::size_t{50000}, std::size_t{0}}) {
    partial_sink sink(unit);
    render_svg(sink, {3000, 360}, view, p);
    EXPECT_EQ(sink.received, document) << unit;
    EXPECT_EQ(sink.writes, 1) << unit;
    ASSERT_FALSE(sink.offered.empty()) << unit;
    for (const std::size_t n : sink.offered) {
      EXPECT_GT(n, svg_pending_limit) << unit;
      // What a page-taking sink leaves is less than a page.
      if (unit == 4096) {
        EXPECT_LE(n, svg_pending_limit + 4095 + 256) << "more than a page and one element";
      }
    }
  }
}

TEST(SvgStreaming, ASmallDocumentIsHandedOnOnceAtTheEnd) {
  recording_sink sink;
  render_svg(sink, {90, 90}, {{-15, -15}, {30, 30}}, blend(node_top("7", {0, 0}), white()));
  ASSERT_EQ(sink.chunks.size(), 1u);
  EXPECT_TRUE(sink.chunks[0].ends_with("</g></svg>"));
}

TEST(SvgStreaming, OstreamGetsTheSameDocument) {
  const picture p = forest(500);
  std::ostringstream out;
  render_svg(out, {3000, 360}, view, p);
  EXPECT_EQ(out.str(), svg_document({3000, 360}, view, p));
}

TEST(SvgStreaming, SinkFailuresReachTheCaller) {
  const picture big = forest(2000);
  for (const int accepted : {0, 1, 5}) {
    failing_sink sink(accepted);
    EXPECT_THROW(render_svg(sink, {3000, 360}, view, big), sink_full) << accepted;
  }
  failing_sink at_the_end(0);
  EXPECT_THROW(render_svg(at_the_end, {90, 90}, {{-15, -15}, {30, 30}}, white()), sink_full);

  std::ostringstream broken;
  broken.setstate(std::ios_base::badbit);
  EXPECT_THROW(render_svg(broken, {90, 90}, {{-15, -15}, {30, 30}}, white()), std::ios_base::failure);
}

// A million levels of blend, on either side, and a million nested groups,
// written with the work stack on the heap.
TEST(SvgStreaming, MillionDeepNestsAreWritten) {
  constexpr int depth = 1'000'000;
  const picture dot = cut_path(fill_rule::nonzero, path_circle(empty_path, {0, 0}, 1), ink());
  const std::size_t use_size = std::string_view("<use l:href=\"#i1\" fill=\"#000000\"/>").size();
  {
    picture nest = dot;
    for (int i = 0; i < depth; ++i) nest = blend(dot, std::move(nest));
    counting_sink sink;
    render_svg(sink, {90, 90}, {{-15, -15}, {30, 30}}, nest);
    EXPECT_GT(sink.total, (depth + 1) * use_size);
    EXPECT_LE(sink.largest, svg_pending_limit + 256);
    EXPECT_TRUE(sink.tail.ends_with("/></g></svg>"));
  }
  {
    picture nest = dot;
    for (int i = 0; i < depth; ++i) nest = blend(std::move(nest), dot);
    counting_sink sink;
    render_svg(sink, {90, 90}, {{-15, -15}, {30, 30}}, nest);
    EXPECT_GT(sink.total, (depth + 1) * use_size);
  }
  {
    picture nest = dot;
    for (int i = 0; i < depth; ++i) nest = moved({1, 0}, blend(dot, std::move(nest)));
    counting_sink sink;
    render_svg(sink, {90, 90}, {{-15, -15}, {30, 30}}, nest);
    const std::size_t group = std::string_view("<g transform=\"translate(1 0)\"></g>").size();
    EXPECT_GT(sink.total, depth * (group + use_size));
    EXPECT_TRUE(sink.tail.ends_with("/></g></g></svg>"));
  }
}

// A million directly nested translations are one group start tag.
TEST(SvgStreaming, MillionNestedTranslationsAreOneGroup) {
  constexpr int depth = 1'000'000;
  picture chain = cut_path(fill_rule::nonzero, path_circle(empty_path, {0, 0}, 1), ink());
  for (int i = 0; i < depth; ++i) chain = moved({1, 2}, std::move(chain));
  const std::string document = svg_document({90, 90}, {{-15, -15}, {30, 30}}, chain);
  std::size_t translations = 0;
  for (std::size_t at = 0; (at = document.find("translate(1 2)", at)) != std::string::npos; ++at) {
    ++translations;
  }
  EXPECT_EQ(translations, static_cast<std::size_t>(depth));
  EXPECT_EQ(document.find("<g transform="), document.rfind("<g transform="));
  EXPECT_TRUE(document.ends_with("/></g></g></svg>"));
}

}  // namespace
}  // namespace joinery::pictures::stream_test
