// The layout of many random shapes, balanced or not: the tidy rules, the
// same drawing for a subtree wherever it occurs, and agreement, state for
// state, with the layout written as the plain two recursive passes.
#include "draw/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "layout_check.hpp"

namespace joinery::drawing {
namespace {

using layout_testing::is_tidy;
using node_t = layout_node<int>;

// The two passes as plain recursions, the depth of the tree deep: the
// statement of the algorithm that the stack-driven passes must reproduce.
void recursive_setup(node_t* t, std::ptrdiff_t level, extreme<int>& rmost, extreme<int>& lmost) {
  if (t == nullptr) {
    lmost.lev = -1;
    rmost.lev = -1;
    return;
  }
  t->ycoord = spacing * level;
  node_t* l = t->llink;
  node_t* r = t->rlink;
  extreme<int> lr = extr<int>(), ll = extr<int>(), rr = extr<int>(), rl = extr<int>();
  recursive_setup(l, level + 1, lr, ll);
  recursive_setup(r, level + 1, rr, rl);
  if (l == nullptr && r == nullptr) {
    rmost = {t, 0, level};
    lmost = {t, 0, level};
    t->offset = 0;
    return;
  }
  std::ptrdiff_t cursep = spacing, rootsep = spacing, loffsum = 0, roffsum = 0;
  while (l != nullptr && r != nullptr) {
    if (cursep < spacing) {
      rootsep += spacing - cursep;
      cursep = spacing;
    }
    if (l->rlink != nullptr) {
      loffsum += l->offset;
      cursep -= l->offset;
      l = l->rlink;
    } else {
      loffsum -= l->offset;
      cursep += l->offset;
      l = l->llink;
    }
    if (r->llink != nullptr) {
      roffsum -= r->offset;
      cursep -= r->offset;
      r = r->llink;
    } else {
      roffsum += r->offset;
      cursep += r->offset;
      r = r->rlink;
    }
  }
  t->offset = (rootsep + 1) / 2;
  loffsum -= t->offset;
  roffsum += t->offset;
  if (rl.lev > ll.lev || t->llink == nullptr) {
    lmost = rl;
    lmost.off += t->offset;
  } else {
    lmost = ll;
    lmost.off -= t->offset;
  }
  if (lr.lev > rr.lev || t->rlink == nullptr) {
    rmost = lr;
    rmost.off -= t->offset;
  } else {
    rmost = rr;
    rmost.off += t->offset;
  }
  if (l != nullptr && rr.addr != nullptr && l != t->llink) {
    rr.addr->thread = true;
    rr.addr->offset = std::abs(rr.off + t->offset - loffsum);
    (loffsum - t->offset <= rr.off ? rr.addr->llink : rr.addr->rlink) = l;
  } else if (r != nullptr && ll.addr != nullptr && r != t->rlink) {
    ll.addr->thread = true;
    ll.addr->offset = std::abs(ll.off - t->offset - roffsum);
    (roffsum + t->offset >= ll.off ? ll.addr->rlink : ll.addr->llink) = r;
  }
}

void recursive_petrify(node_t* t, std::ptrdiff_t xpos) {
  while (t != nullptr) {
    t->xcoord = xpos;
    if (t->thread) {
      t->thread = false;
      t->llink = nullptr;
      t->rlink = nullptr;
    }
    recursive_petrify(t->llink, xpos - t->offset);
    xpos += t->offset;
    t = t->rlink;
  }
}

// Random shapes over the keys [first, last): the root is drawn uniformly,
// or, with probability `lean`, at either end of the range, which gives long
// one-sided runs.
tree<int> random_shape(std::mt19937& random, int first, int last, double lean) {
  if (first == last) return {};
  int root = std::uniform_int_distribution<int>(first, last - 1)(random);
  if (std::bernoulli_distribution(lean)(random)) root = std::bernoulli_distribution(0.5)(random) ? first : last - 1;
  tree<int> left = random_shape(random, first, root, lean);
  return node(std::move(left), root, random_shape(random, root + 1, last, lean));
}

void subtrees(const tree<int>& t, std::vector<tree<int>>& out) {
  if (!t) return;
  out.push_back(t);
  subtrees(t->left, out);
  subtrees(t->right, out);
}

std::ptrdiff_t index_of(const shadow_tree<int>& shadow, const node_t* n) {
  return n == nullptr ? -1 : n - shadow.nodes().data();
}

struct state {
  std::ptrdiff_t llink, rlink, xcoord, ycoord, offset;
  bool thread;
  bool operator==(const state&) const = default;
};

std::vector<state> states(const shadow_tree<int>& shadow) {
  std::vector<state> out;
  for (const node_t& n : shadow.nodes())
    out.push_back({index_of(shadow, n.llink), index_of(shadow, n.rlink), n.xcoord, n.ycoord, n.offset, n.thread});
  return out;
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

  template <class Check>
  void for_each_tree(Check check) {
    std::mt19937 random(GetParam());
    for (int i = 0; i < trees_per_seed; ++i) {
      const int size = std::uniform_int_distribution<int>(0, largest)(random);
      const double lean = std::uniform_real_distribution<double>(0.0, 0.9)(random);
      const tree<int> t = random_shape(random, 0, size, lean);
      SCOPED_TRACE(::testing::Message() << "tree " << i << " of " << size << " nodes, lean " << lean);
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

TEST_P(random_shapes, go_through_the_same_states_as_the_recursive_passes) {
  for_each_tree([](const tree<int>& t) {
    shadow_tree<int> ours = node_of_tree(t);
    shadow_tree<int> theirs = node_of_tree(t);
    extreme<int> our_r = extr<int>(), our_l = extr<int>(), their_r = extr<int>(), their_l = extr<int>();
    setup(ours.root(), 0, our_r, our_l);
    recursive_setup(theirs.root(), 0, their_r, their_l);
    ASSERT_EQ(states(ours), states(theirs)) << "after setup";
    ASSERT_EQ(index_of(ours, our_r.addr), index_of(theirs, their_r.addr));
    ASSERT_EQ(index_of(ours, our_l.addr), index_of(theirs, their_l.addr));
    ASSERT_EQ(std::pair(our_r.off, our_r.lev), std::pair(their_r.off, their_r.lev));
    ASSERT_EQ(std::pair(our_l.off, our_l.lev), std::pair(their_l.off, their_l.lev));
    petrify(ours.root(), 0);
    recursive_petrify(theirs.root(), 0);
    ASSERT_EQ(states(ours), states(theirs)) << "after petrify";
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
}  // namespace joinery::drawing
