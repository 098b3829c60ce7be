#include "picture/path.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture/number.hpp"

namespace joinery::pictures::path_test {
namespace {

// A path in a short notation: "M x y", "L x y", "A rx ry angle large clockwise
// x y" (flags as 0 or 1) and "Z", separated by blanks.
std::string notation(const path& p) {
  std::string out;
  auto put = [&](const std::string& s) {
    // The blank goes before every command but the first, so an empty path gives an empty string
    // and no text ends in a blank.
    if (!out.empty()) out += ' ';
    out += s;
  };
  for (const segment& s : p.segments()) {
    if (const auto* start = std::get_if<subpath_start>(&s)) {
      put("M " + g_text(start->at.x) + " " + g_text(start->at.y));
    } else if (const auto* line = std::get_if<line_to>(&s)) {
      put("L " + g_text(line->to.x) + " " + g_text(line->to.y));
    } else if (const auto* arc = std::get_if<arc_to>(&s)) {
      put("A " + g_text(arc->rx) + " " + g_text(arc->ry) + " " + g_text(arc->angle) + " " + (arc->large ? "1" : "0") +
          " " + (arc->clockwise ? "1" : "0") + " " + g_text(arc->to.x) + " " + g_text(arc->to.y));
    } else {
      put("Z");
    }
  }
  return out;
}

struct build_row {
  const char* name;
  // Stored as a callable, so each path is built inside the test loop, not while the table is set
  // up.
  std::function<path()> build;
  const char* expected;
};

TEST(PathBuilding, Rows) {
  const build_row rows[] = {
      {"empty", [] { return empty_path; }, ""},
      {"start",
       [] {
         return path_start(empty_path, {1, 2});
       },
       "M 1 2"},
      {"start after start closes first",
       [] {
         // The first start has drawn nothing yet, so it is closed before the second: "M 1 2 Z M 3
         // 4". The next row shows that a line in between prevents this close.
         return path_start(path_start(empty_path, {1, 2}), {3, 4});
       },
       "M 1 2 Z M 3 4"},
      {"start after a line does not close",
       [] {
         return path_start(path_line(path_start(empty_path, {1, 2}), {3, 4}), {5, 6});
       },
       "M 1 2 L 3 4 M 5 6"},
      {"line on the empty path starts at the origin",
       [] {
         return path_line(empty_path, {3, 4});
       },
       "M 0 0 L 3 4"},
      {"line after a close starts at the origin",
       [] {
         return path_line(path_close(path_line(empty_path, {1, 1})), {3, 4});
       },
       "M 0 0 L 1 1 Z M 0 0 L 3 4"},
      {"line after a start",
       [] {
         return path_line(path_start(empty_path, {0, 0}), {-8, -15});
       },
       "M 0 0 L -8 -15"},
      {"circle",
       [] {
         // The circle starts at its rightmost point, centre x plus radius, and returns there in
         // two half arcs: 0 + 3.75 = 3.75, across to 0 - 3.75 = -3.75, and back.
         return path_circle(empty_path, {0, 0}, 3.75);
       },
       "M 3.75 0 A 3.75 3.75 0 0 0 -3.75 0 A 3.75 3.75 0 0 0 3.75 0 Z"},
      {"circle after a start closes first",
       [] {
         // Here the ends are -8 + 1 = -7 and -8 - 1 = -9, both at the centre's y of -15.
         return path_circle(path_start(empty_path, {9, 9}), {-8, -15}, 1);
       },
       "M 9 9 Z M -7 -15 A 1 1 0 0 0 -9 -15 A 1 1 0 0 0 -7 -15 Z"},
      {"two circles",
       [] {
         return path_circle(path_circle(empty_path, {0, 0}, 1), {5, 0}, 2);
       },
       "M 1 0 A 1 1 0 0 0 -1 0 A 1 1 0 0 0 1 0 Z M 7 0 A 2 2 0 0 0 3 0 A 2 2 0 0 0 7 0 Z"},
  };
  for (const build_row& row : rows) EXPECT_EQ(notation(row.build()), row.expected) << row.name;
}

TEST(PathBuilding, LeavesItsArgumentUnchanged) {
  const path base = path_start(empty_path, {1, 2});
  const path longer = path_line(base, {3, 4});
  // Checked after the longer path exists, so a builder that wrote into shared segments would show
  // up here.
  EXPECT_EQ(notation(base), "M 1 2");
  EXPECT_EQ(notation(longer), "M 1 2 L 3 4");
  EXPECT_TRUE(empty_path.empty());
}

struct equality_row {
  const char* name;
  path a;
  path b;
  bool equal;
};

TEST(PathEquality, Rows) {
  const path circle = path_circle(empty_path, {0, 0}, 3.75);
  const equality_row rows[] = {
      {"same value built twice", circle, path_circle(empty_path, {0, 0}, 3.75), true},
      {"negative zero equals zero", path_line(path_start(empty_path, {-0.0, 0}), {1, -0.0}),
       path_line(path_start(empty_path, {0, -0.0}), {1, 0}), true},
      {"empty paths", empty_path, path{}, true},
      {"other radius", circle, path_circle(empty_path, {0, 0}, 3.5), false},
      {"prefix", path_start(empty_path, {1, 2}), path_line(path_start(empty_path, {1, 2}), {3, 4}), false},
      {"order matters", path_line(path_line(path_start(empty_path, {0, 0}), {1, 0}), {0, 1}),
       path_line(path_line(path_start(empty_path, {0, 0}), {0, 1}), {1, 0}), false},
      {"line or start at the same point", path_start(path_line(empty_path, {1, 1}), {2, 2}),
       path_line(path_line(empty_path, {1, 1}), {2, 2}), false},
      {"arc flags", empty_path.append(arc_to{.large = true, .to = {1, 1}}),
       empty_path.append(arc_to{.clockwise = true, .to = {1, 1}}), false},
  };
  for (const equality_row& row : rows) {
    EXPECT_EQ(row.a == row.b, row.equal) << row.name;
    // Equal paths must hash alike, even where 0 and -0.0 differ in their bits. Unequal paths may
    // collide, so nothing is asked of their hashes.
    if (row.equal) {
      EXPECT_EQ(row.a.hash(), row.b.hash()) << row.name;
    }
  }
}

}  // namespace
}  // namespace joinery::pictures::path_test
