// Whole documents compared byte for byte with files: the program's own two
// pictures under docs/, and the documents under tests/draw/golden/, written
// by the drawing as it stood before it was restructured. Any change to a
// single byte of what draw or svg_document writes shows here, with the place
// where it first differs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw.hpp"
#include "picture/svg.hpp"
#include "same_bytes.hpp"
#include "tree/tree.hpp"

namespace joinery::drawing::golden_test {
namespace {

using key_tree = tree<std::int64_t>;

std::filesystem::path golden(const char* name) { return std::filesystem::path(JOINERY_GOLDEN_DIR) / name; }

// splitmix64 from `seed`: distinct keys over the whole int64 range.
key_tree random_tree(std::uint64_t seed, int n, std::int64_t modulus = 0) {
  key_tree t;
  std::uint64_t state = seed;
  for (int i = 0; i < n; ++i) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    auto key = static_cast<std::int64_t>(z ^ (z >> 31));
    if (modulus != 0) key %= modulus;
    t = add(key, t);
  }
  return t;
}

key_tree chain(int n) {
  key_tree t;
  for (int k = 0; k < n; ++k) t = node(key_tree{}, static_cast<std::int64_t>(n - k), std::move(t));
  return t;
}

// Drawn without a style, or with the one given.
std::string drawn(const key_tree& t, std::string (*printer)(std::int64_t), const style* s = nullptr) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("joinery-golden-" + std::to_string(::getpid()) + ".svg")).string();
  if (s != nullptr) {
    draw(printer, file, t, *s);
  } else {
    draw(printer, file, t);
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::filesystem::remove(file);
  return text.str();
}

std::string decimal(std::int64_t k) { return std::to_string(k); }
std::string odd(std::int64_t k) { return "<&\"'\x01\xff\xef\xbf\xbe" + std::to_string(k % 1000) + "\t\xc3\xa9"; }
std::string empty_label(std::int64_t) { return {}; }

struct golden_row {
  const char* file;
  key_tree t;
  std::string (*printer)(std::int64_t);
};

std::vector<golden_row> golden_drawings() {
  return {
      {"empty.svg", key_tree{}, decimal},
      {"one-key.svg", random_tree(1, 1), decimal},
      {"two-keys.svg", random_tree(2, 2), decimal},
      {"100-random-keys.svg", random_tree(3, 100), decimal},
      {"5000-random-keys.svg", random_tree(4, 5000), decimal},
      {"3000-small-keys.svg", random_tree(5, 3000, 1000), decimal},
      {"odd-labels.svg", random_tree(6, 300), odd},
      {"empty-labels.svg", random_tree(7, 300), empty_label},
      {"chain-of-2000.svg", chain(2000), decimal},
  };
}

TEST(GoldenDocuments, Drawings) {
  for (const golden_row& row : golden_drawings())
    EXPECT_TRUE(testing::same_bytes_as_file(golden(row.file), drawn(row.t, row.printer)));
}

// The default style, given: the same bytes, on every path out.
TEST(GoldenDocuments, DrawingsInTheDefaultStyleGiven) {
  const style given{};
  for (const golden_row& row : golden_drawings()) {
    EXPECT_TRUE(testing::same_bytes_as_file(golden(row.file), drawn(row.t, row.printer, &given)));
    EXPECT_TRUE(testing::same_bytes_as_file(golden(row.file), draw_to_string(row.printer, row.t, given)));
    EXPECT_TRUE(testing::same_bytes_as_file(golden(row.file), draw_versions_to_string(row.printer, {row.t}, given)));
  }
}

// The two trees of the demonstration's seventh scenario: the keys 1 to 10,
// four times preceded by the whole list so far shifted by 11, 22, 33 and 44
// and reversed, added one by one; and the union of its even and odd halves.
TEST(GoldenDocuments, TheProgramsPictures) {
  std::vector<std::int64_t> keys;
  for (std::int64_t k = 1; k <= 10; ++k) keys.push_back(k);
  for (std::int64_t shift = 11; shift <= 44; shift += 11) {
    std::vector<std::int64_t> next;
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) next.push_back(*k + shift);
    next.insert(next.end(), keys.begin(), keys.end());
    keys = std::move(next);
  }
  key_tree t;
  for (const std::int64_t k : keys) t = add(k, t);
  const auto [evens, odds] = partition([](std::int64_t k) { return k % 2 == 0; }, t);
  const std::filesystem::path docs(JOINERY_DOCS_DIR);
  EXPECT_TRUE(testing::same_bytes_as_file(docs / "test7_1.svg", drawn(t, decimal)));
  EXPECT_TRUE(testing::same_bytes_as_file(docs / "test7_2.svg", drawn(union_(evens, odds), decimal)));
}

// Pictures the drawing never makes, with every feature of the writer, and
// paths that recur as equal values built apart, with -0 for 0, and with a
// NaN, which equals nothing, not even itself.
pictures::picture sampler() {
  using namespace pictures;
  const picture red = solid({0.5, 0.0, 0.0, 1.0});
  const picture glass = solid({0.2, 0.4, 0.6, 0.25});
  const outline dashed{.width = 2,
                       .cap = line_cap::round,
                       .join = line_join::bevel,
                       .miter_angle = 0.3,
                       .dashes = dash_pattern{.offset = 0.5, .lengths = {1, 2.5, 3}}};
  const outline square{.cap = line_cap::square, .join = line_join::round, .miter_angle = 0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const path with_nan = path_line(path_start(empty_path, {nan, 1}), {2, 3});
  picture p = solid({1, 1, 1, 1});
  for (int i = 0; i < 40; ++i) {
    const double x = i * 0.1 - 1.7;
    const path shape = path_circle(path_line(path_start(empty_path, {x, -x}), {1e-5 * i, 1234567.0 * i}), {x, 0}, 0.3);
    p = blend(cut_path(fill_rule::evenodd, shape, glass), p);
    p = blend(
        cut_path(dashed,
                 path_circle(path_line(path_start(empty_path, {x, -x}), {1e-5 * i, 1234567.0 * i}), {x, -0.0}, 0.3),
                 red),
        p);
    p = blend(moved({x, 1}, moved({-0.0, 2.5},
                                  blend(solid({0.1, 0.9, 0.3, 0.5}),
                                        cut_text(square, font("a<b", font_slant::oblique, font_weight::black, 1.5 + i),
                                                 "t&" + std::to_string(i), red)))),
              p);
    p = blend(cut_path(square, with_nan, red), blend(cut_path(fill_rule::nonzero, with_nan, glass), p));
    p = blend(cut_path(fill_rule::nonzero,
                       path_close(path_line(path_line(empty_path, {1.0 / (i + 3), 2.0 / 3}), {1e300, -1e-300})),
                       solid({0.001 * i, 0.003, 1.0, 0.999})),
              p);
  }
  return p;
}

TEST(GoldenDocuments, Sampler) {
  EXPECT_TRUE(testing::same_bytes_as_file(golden("sampler.svg"),
                                          pictures::svg_document({123.5, 77}, {{-2.5, -1}, {40, 25}}, sampler())));
}

}  // namespace
}  // namespace joinery::drawing::golden_test
