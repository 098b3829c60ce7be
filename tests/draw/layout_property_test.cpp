// The layout of many random shapes, balanced or not, against what the method
// promises: the tidy rules, siblings pushed as close as the spacing allows,
// the same drawing for a subtree wherever it occurs, the extremes and the
// threads that setup leaves, and the positions of the drawing stated without
// threads, from each subtree's contours kept as lists.
#include "draw/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "layout_check.hpp"
#include "random_shapes.hpp"

namespace joinery::drawing::layout_property_test {
namespace {

using layout_testing::is_tidy;
using node_t = layout_node<int>;

void subtrees(const tree<int>& t, std::vector<tree<int>>& out) {
  if (!t) return;
  out.push_back(t);
  subtrees(t->left, out);
  subtrees(t->right, out);
}

// The tidy drawing as the method states it, without threads: each subtree is
// drawn on its own, and its contours are kept as lists, the least and the
// greatest x on each of its rows. A node's two subtrees are then set apart
// just far enough that on every row both have, the facing contours stand at
// least `spacing` apart, that distance rounded up to an even number so that
// the node stands on a whole position midway; an only child stands where it
// would beside a sibling leaf.
struct sketch {
  // Each node in pre-order: its position relative to the root, its depth
  // below the root, and the distance from it to each of its children.
  std::vector<std::ptrdiff_t> x, depth, offset;
  // The contours, row by row from the root's.
  std::vector<std::ptrdiff_t> least, greatest;
};

sketch sketch_of(const tree<int>& t) {
  sketch s;
  if (!t) return s;
  const sketch left = sketch_of(t->left);
  const sketch right = sketch_of(t->right);
  std::ptrdiff_t apart = spacing;
  for (std::size_t row = 0; row < std::min(left.least.size(), right.least.size()); ++row) {
    apart = std::max(apart, left.greatest[row] + spacing - right.least[row]);
  }
  const std::ptrdiff_t half = t->left || t->right ? (apart + 1) / 2 : 0;

  s.x.push_back(0);
  s.depth.push_back(0);
  s.offset.push_back(half);
  for (const auto& [part, shift] : {std::pair(&left, -half), std::pair(&right, half)}) {
    for (std::size_t i = 0; i < part->x.size(); ++i) {
      s.x.push_back(part->x[i] + shift);
      s.depth.push_back(part->depth[i] + 1);
      s.offset.push_back(part->offset[i]);
    }
  }
  s.least.push_back(0);
  s.greatest.push_back(0);
  for (std::size_t row = 0; row < std::max(left.least.size(), right.least.size()); ++row) {
    s.least.push_back(row < left.least.size() ? left.least[row] - half : right.least[row] + half);
    s.greatest.push_back(row < right.greatest.size() ? right.greatest[row] + half : left.greatest[row] - half);
  }
  return s;
}

// The least and the greatest x on each row of the subtree at `n`, its own
// row first. On the way it checks that siblings are pushed together as far
// as the spacing allows: the walk widens the distance of two children until
// their subtrees stand exactly `spacing` apart on their tightest common row,
// then rounds it up to an even number, so that row ends 15 or 16 apart (16
// as well when the children themselves are the tightest pair).
using row_span = std::pair<std::ptrdiff_t, std::ptrdiff_t>;

std::vector<row_span> contours_checking_closeness(const node_t* n) {
  if (n == nullptr) return {};
  std::vector<row_span> left = contours_checking_closeness(n->llink);
  std::vector<row_span> right = contours_checking_closeness(n->rlink);
  if (!left.empty() && !right.empty()) {
    std::ptrdiff_t tightest = right[0].first - left[0].second;
    for (std::size_t row = 0; row < std::min(left.size(), right.size()); ++row)
      tightest = std::min(tightest, right[row].first - left[row].second);
    EXPECT_TRUE(tightest == spacing || tightest == spacing + 1)
        << "the subtrees of " << n->info.second << " stand " << tightest << " apart at their closest";
  }
  std::vector<row_span> rows{{n->xcoord, n->xcoord}};
  for (std::size_t row = 0; row < std::max(left.size(), right.size()); ++row) {
    if (row >= left.size()) {
      rows.push_back(right[row]);
    } else if (row >= right.size()) {
      rows.push_back(left[row]);
    } else {
      rows.emplace_back(left[row].first, right[row].second);
    }
  }
  return rows;
}

class random_shapes : public ::testing::TestWithParam<unsigned> {
 protected:
  static constexpr int trees_per_seed = 150;
  static constexpr int largest = 300;

  // The empty tree first; then every other tree leans to one side by a
  // random amount, and those between are of every kind in turn.
  template <class Check>
  void for_each_tree(Check check) {
    using layout_testing::every_shape_kind;
    std::mt19937 random(GetParam());
    for (int i = 0; i < trees_per_seed; ++i) {
      const auto kind = i % 2 == 0 ? layout_testing::shape_kind::leaning
                                   : every_shape_kind[static_cast<std::size_t>(i / 2) % std::size(every_shape_kind)];
      const int size = std::uniform_int_distribution<int>(1, largest)(random);
      const tree<int> t = i == 0 ? tree<int>{} : layout_testing::random_shape(random, kind, size);
      SCOPED_TRACE(::testing::Message() << "tree " << i << ": " << layout_testing::name_of(kind) << " of about " << size
                                        << " nodes");
      check(t);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
};

TEST_P(random_shapes, are_laid_out_tidily) {
  for_each_tree([](const tree<int>& t) { ASSERT_TRUE(is_tidy(t, lay_out(t))); });
}

TEST_P(random_shapes, push_siblings_as_close_as_the_spacing_allows) {
  for_each_tree([](const tree<int>& t) {
    const shadow_tree<int> laid_out = lay_out(t);
    (void)contours_checking_closeness(laid_out.root());
  });
}

TEST_P(random_shapes, stand_where_their_contours_place_them) {
  for_each_tree([](const tree<int>& t) {
    const shadow_tree<int> laid_out = lay_out(t);
    const sketch expected = sketch_of(t);
    ASSERT_EQ(laid_out.size(), expected.x.size());
    for (std::size_t i = 0; i < laid_out.size(); ++i) {
      const node_t& n = laid_out.nodes()[i];
      ASSERT_EQ(n.xcoord, expected.x[i]) << "key " << n.info.second;
      ASSERT_EQ(n.ycoord, spacing * expected.depth[i]) << "key " << n.info.second;
      // A childless node keeps the distance of the thread it may have carried.
      if (n.llink != nullptr || n.rlink != nullptr) {
        ASSERT_EQ(n.offset, expected.offset[i]) << "key " << n.info.second;
      }
    }
  });
}

// After setup a thread joins a childless node to a node one row lower, at the
// distance its offset gives, held in the link on that node's side (either,
// when it lies straight below); petrify then leaves every link a real child.
TEST_P(random_shapes, thread_childless_nodes_to_the_next_row_at_their_distance) {
  for_each_tree([](const tree<int>& t) {
    shadow_tree<int> shadow = node_of_tree(t);
    extreme<int> rmost = extr<int>(), lmost = extr<int>();
    setup(shadow.root(), 0, rmost, lmost);
    struct thread_seen {
      const node_t* from;
      const node_t* to;
      bool in_left_link;
      std::ptrdiff_t distance;
    };
    std::vector<thread_seen> threads;
    std::vector<std::pair<const node_t*, const node_t*>> links;
    for (const node_t& n : shadow.nodes()) {
      links.emplace_back(n.llink, n.rlink);
      if (!n.thread) continue;
      ASSERT_NE(n.llink == nullptr, n.rlink == nullptr) << "thread on " << n.info.second << " is not one link";
      threads.push_back({&n, n.llink != nullptr ? n.llink : n.rlink, n.llink != nullptr, n.offset});
    }
    petrify(shadow.root(), 0);
    for (std::size_t i = 0; i < shadow.size(); ++i) {
      const node_t& n = shadow.nodes()[i];
      if (n.llink != nullptr || n.rlink != nullptr) {
        ASSERT_EQ(links[i], std::pair(static_cast<const node_t*>(n.llink), static_cast<const node_t*>(n.rlink)))
            << "setup changed the children of " << n.info.second;
      }
    }
    for (const thread_seen& thread : threads) {
      const int from = thread.from->info.second;
      ASSERT_EQ(thread.from->llink, nullptr) << "thread on " << from << ", which has children";
      ASSERT_EQ(thread.from->rlink, nullptr) << "thread on " << from << ", which has children";
      ASSERT_EQ(thread.to->ycoord, thread.from->ycoord + spacing) << "thread from " << from;
      const std::ptrdiff_t dx = thread.to->xcoord - thread.from->xcoord;
      ASSERT_EQ(std::abs(dx), thread.distance) << "thread from " << from;
      if (dx != 0) {
        ASSERT_EQ(thread.in_left_link, dx < 0) << "thread from " << from;
      }
    }
  });
}

TEST_P(random_shapes, report_the_extremes_of_the_deepest_row) {
  for_each_tree([](const tree<int>& t) {
    if (!t) return;
    shadow_tree<int> shadow = node_of_tree(t);
    extreme<int> rmost = extr<int>(), lmost = extr<int>();
    setup(shadow.root(), 0, rmost, lmost);
    petrify(shadow.root(), 0);
    const std::ptrdiff_t deepest = t->height - 1;
    const node_t* left = nullptr;
    const node_t* right = nullptr;
    for (const node_t& n : shadow.nodes()) {
      if (n.ycoord != spacing * deepest) continue;
      if (left == nullptr || n.xcoord < left->xcoord) left = &n;
      if (right == nullptr || n.xcoord > right->xcoord) right = &n;
    }
    ASSERT_EQ(lmost.addr, left);
    ASSERT_EQ(lmost.off, left->xcoord);
    ASSERT_EQ(lmost.lev, deepest);
    ASSERT_EQ(rmost.addr, right);
    ASSERT_EQ(rmost.off, right->xcoord);
    ASSERT_EQ(rmost.lev, deepest);
  });
}

TEST_P(random_shapes, draw_each_subtree_as_it_is_drawn_alone) {
  for_each_tree([](const tree<int>& t) {
    const shadow_tree<int> whole = lay_out(t);
    std::map<int, std::pair<std::ptrdiff_t, std::ptrdiff_t>> at;
    for (const node_t& n : whole.nodes()) at[n.info.second] = {n.xcoord, n.ycoord};
    std::vector<tree<int>> parts;
    subtrees(t, parts);
    for (const tree<int>& part : parts) {
      const auto [x0, y0] = at.at(part->key);
      const shadow_tree<int> alone = lay_out(part);
      for (const node_t& n : alone.nodes()) {
        const auto [x, y] = at.at(n.info.second);
        ASSERT_EQ(std::pair(x - x0, y - y0), std::pair(n.xcoord, n.ycoord))
            << "key " << n.info.second << " in the subtree at " << part->key;
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(seeds, random_shapes, ::testing::Values(1u, 2u, 3u, 20240611u));

}  // namespace
}  // namespace joinery::drawing::layout_property_test
