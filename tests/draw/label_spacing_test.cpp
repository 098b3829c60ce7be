// Spacing that fits the labels: neighbours on a row stand apart by their
// labels' widths, or their discs', where those need more than the fixed
// spacing, so that no two labels or discs touch on any row, and the view
// holds every label. Checked on the positions draw lays out, and on the
// label positions its document shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "document_reading.hpp"
#include "draw/draw.hpp"
#include "layout_check.hpp"
#include "layout_shapes.hpp"
#include "random_shapes.hpp"

namespace joinery::drawing::label_spacing_test {
namespace {

using layout_testing::is_tidy;
using layout_testing::positions;
using layout_testing::shape;

// The layout that draw makes of `t` in the style `s`.
template <class Printer>
shadow_tree<int> laid_out(const tree<int>& t, Printer print, const style& s) {
  auto d = detail::lay_out_drawing(print, std::span(&t, 1), s, pens(s));
  return std::move(d.versions[0]);
}

style fitted() {
  style s;
  s.spacing_fits_labels = true;
  return s;
}

struct fitted_layout {
  const char* tree;
  std::map<int, std::string> labels;  // the others print in decimal
  const char* positions;
};

TEST(LabelSpacing, KnownLayouts) {
  const fitted_layout rows[] = {
      // Labels of up to five bytes fit the fixed spacing: nothing moves.
      {"((1 2 3) 4 (5 6 7))",
       {{1, "apple"}, {7, "melon"}},
       "4:(0, 0) 2:(-16, 15) 6:(16, 15) 1:(-24, 30) 3:(-8, 30) 5:(8, 30) 7:(24, 30)"},
      // Half of 22.5 and of 9, and one byte's advance: 18 apart.
      {"(1 2 3)", {{1, "strawberry"}, {2, "fig"}, {3, "pear"}}, "2:(0, 0) 1:(-9, 15) 3:(9, 15)"},
      // A wide label on a lower row pushes the subtrees above apart.
      {"((1 2 3) 4 (5 6 7))",
       {{3, "a-very-long-label"}},
       "4:(0, 0) 2:(-24, 15) 6:(24, 15) 1:(-37, 30) 3:(-11, 30) 5:(16, 30) 7:(32, 30)"},
      // An only child stays 8 to its side: it has no neighbour to keep off.
      {"(1 2 .)", {{1, "a-very-long-label"}, {2, "another-long-label"}}, "2:(0, 0) 1:(-8, 15)"},
  };
  for (const fitted_layout& row : rows) {
    const auto print = [&](int k) {
      const auto found = row.labels.find(k);
      return found != row.labels.end() ? found->second : std::to_string(k);
    };
    const tree<int> t = shape(row.tree);
    const shadow_tree<int> shadow = laid_out(t, print, fitted());
    EXPECT_EQ(positions(shadow), row.positions) << row.tree;
    EXPECT_TRUE(is_tidy(t, shadow)) << row.tree;
  }
}

// Labels of 0 to 30 bytes, drawn from the key.
std::string label_of(int k) {
  const auto bytes = static_cast<std::size_t>((static_cast<unsigned>(k) * 2654435761u) >> 27);
  return std::string(bytes, static_cast<char>('a' + k % 26));
}

// Each row's nodes from left to right, by their ycoord.
std::map<std::ptrdiff_t, std::vector<const layout_node<int>*>> rows_of(const shadow_tree<int>& shadow) {
  std::map<std::ptrdiff_t, std::vector<const layout_node<int>*>> rows;
  for (const layout_node<int>& n : shadow.nodes()) rows[n.ycoord].push_back(&n);
  for (auto& [y, row] : rows) {
    std::sort(row.begin(), row.end(), [](const auto* a, const auto* b) { return a->xcoord < b->xcoord; });
  }
  return rows;
}

// The least and the greatest x on each row of the subtree at `n`, its own
// row first, each with the node there; on the way, a check that the two
// subtrees of every node stand as close as their separation allows: on
// their tightest common row the facing nodes stand no more than the
// separation and the one unit of rounding apart.
struct row_ends {
  const layout_node<int>* least;
  const layout_node<int>* greatest;
};

std::vector<row_ends> contours_checking_closeness(const layout_node<int>* n, const pens& p) {
  if (n == nullptr) return {};
  std::vector<row_ends> left = contours_checking_closeness(n->llink, p);
  std::vector<row_ends> right = contours_checking_closeness(n->rlink, p);
  if (!left.empty() && !right.empty()) {
    std::ptrdiff_t slack = std::numeric_limits<std::ptrdiff_t>::max();
    for (std::size_t row = 0; row < std::min(left.size(), right.size()); ++row) {
      const layout_node<int>& a = *left[row].greatest;
      const layout_node<int>& b = *right[row].least;
      const std::ptrdiff_t least = p.separation(label_of(a.info.second).size(), label_of(b.info.second).size());
      slack = std::min(slack, b.xcoord - a.xcoord - least);
    }
    EXPECT_TRUE(slack == 0 || slack == 1) << "the subtrees of " << n->info.second << " have " << slack << " to spare";
  }
  std::vector<row_ends> rows{{n, n}};
  for (std::size_t row = 0; row < std::max(left.size(), right.size()); ++row) {
    if (row >= left.size()) {
      rows.push_back(right[row]);
    } else if (row >= right.size()) {
      rows.push_back(left[row]);
    } else {
      rows.push_back({left[row].least, right[row].greatest});
    }
  }
  return rows;
}

struct sizes_row {
  const char* name;
  double radius;
  double font_size;
};

TEST(LabelSpacing, NoTwoLabelsOrDiscsTouchOnAnyRowAndTheViewHoldsThemAll) {
  const sizes_row sizes[] = {{"default sizes", 3.75, 3.75}, {"large font", 3.75, 8}, {"large discs", 12, 3}};
  std::mt19937 random(20240612);
  for (const sizes_row& size : sizes) {
    style s = fitted();
    s.radius = size.radius;
    s.font_size = size.font_size;
    const pens p(s);
    const double advance = 0.6 * size.font_size;
    const double disc = 2 * size.radius + s.stroke_width;
    for (int i = 0; i < 60; ++i) {
      const auto kind =
          layout_testing::every_shape_kind[static_cast<std::size_t>(i) % std::size(layout_testing::every_shape_kind)];
      const tree<int> t =
          layout_testing::random_shape(random, kind, std::uniform_int_distribution<int>(1, 200)(random));
      SCOPED_TRACE(::testing::Message() << size.name << ", tree " << i << ": " << layout_testing::name_of(kind));
      const shadow_tree<int> shadow = laid_out(t, label_of, s);
      ASSERT_TRUE(is_tidy(t, shadow));
      (void)contours_checking_closeness(shadow.root(), p);
      for (const auto& [y, row] : rows_of(shadow)) {
        for (std::size_t j = 1; j < row.size(); ++j) {
          const layout_node<int>& a = *row[j - 1];
          const layout_node<int>& b = *row[j];
          const double labels =
              advance * static_cast<double>(label_of(a.info.second).size() + label_of(b.info.second).size()) / 2;
          const auto apart = static_cast<double>(b.xcoord - a.xcoord);
          ASSERT_GE(apart, labels + advance) << "the labels of " << a.info.second << " and " << b.info.second;
          ASSERT_GE(apart, disc + advance) << "the discs of " << a.info.second << " and " << b.info.second;
        }
      }

      // What the document shows: on each baseline, every label ends before
      // the next begins, and all lie inside the view.
      const std::string document = draw_to_string(label_of, t, s);
      const reading::document_view view = reading::view_of(document);
      std::map<double, std::vector<std::pair<double, double>>> baselines;
      for (const reading::drawn_node& n : reading::nodes_of(document)) {
        const double end = n.x + advance * static_cast<double>(n.label.size());
        ASSERT_GE(n.x, view.min_x) << n.label;
        ASSERT_LE(end, view.min_x + view.w) << n.label;
        baselines[n.y].emplace_back(n.x, end);
      }
      for (auto& [y, spans] : baselines) {
        std::sort(spans.begin(), spans.end());
        for (std::size_t j = 1; j < spans.size(); ++j) ASSERT_LT(spans[j - 1].second, spans[j].first) << "at y " << y;
      }
    }
  }
}

}  // namespace
}  // namespace joinery::drawing::label_spacing_test
