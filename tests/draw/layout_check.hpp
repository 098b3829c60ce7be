// The rules every finished layout keeps, checked without recursion so that
// it also serves for trees a million rows deep.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <tuple>
#include <vector>

#include "draw/layout.hpp"
#include "tree/set.hpp"

namespace joinery::drawing::layout_testing {

// Checks the finished layout of `t`: the shadow has the tree's shape, keys
// and heights and no thread is left; the root is at (0, 0) and every node on
// the row of its depth; a node with two children is centred between them,
// which stand 2 x offset >= 16 apart; an only child stands 8 to its side;
// and on every row neighbours are at least `spacing` apart, in key order.
inline ::testing::AssertionResult is_tidy(const tree<int>& t, const shadow_tree<int>& laid_out) {
  using record = tree<int>::record;
  using ::testing::AssertionFailure;
  const layout_node<int>* root = laid_out.root();
  if (!t) {
    if (root != nullptr || !laid_out.empty()) return AssertionFailure() << "empty tree, non-empty shadow";
    return ::testing::AssertionSuccess();
  }
  if (root == nullptr) return AssertionFailure() << "non-empty tree, empty shadow";
  if (root->xcoord != 0 || root->ycoord != 0) return AssertionFailure() << "root not at (0, 0)";

  std::size_t count = 0;
  std::vector<std::tuple<const record*, const layout_node<int>*, std::ptrdiff_t>> pending{{t.get(), root, 0}};
  while (!pending.empty()) {
    const auto [r, n, depth] = pending.back();
    pending.pop_back();
    ++count;
    const int k = r->key;
    if (n->info.second != k || n->info.first != r->height)
      return AssertionFailure() << "node " << n->info.second << " stands for record " << k;
    if (n->thread) return AssertionFailure() << "thread left on " << k;
    if ((n->llink != nullptr) != r->left.is_node() || (n->rlink != nullptr) != r->right.is_node())
      return AssertionFailure() << "links of " << k << " are not its children";
    if (n->ycoord != spacing * depth) return AssertionFailure() << k << " has ycoord " << n->ycoord;
    const layout_node<int>* l = n->llink;
    const layout_node<int>* rt = n->rlink;
    if (l != nullptr && rt != nullptr) {
      if (l->xcoord != n->xcoord - n->offset || rt->xcoord != n->xcoord + n->offset)
        return AssertionFailure() << k << " is not centred over its children at offset " << n->offset;
      if (2 * n->offset < 16) return AssertionFailure() << "children of " << k << " closer than 16";
    } else if (l != nullptr || rt != nullptr) {
      if (n->offset != 8) return AssertionFailure() << "only child of " << k << " at offset " << n->offset;
      if (l != nullptr && l->xcoord != n->xcoord - 8) return AssertionFailure() << "left child of " << k;
      if (rt != nullptr && rt->xcoord != n->xcoord + 8) return AssertionFailure() << "right child of " << k;
    }
    if (r->right) pending.emplace_back(r->right.get(), rt, depth + 1);
    if (r->left) pending.emplace_back(r->left.get(), l, depth + 1);
  }
  if (count != laid_out.size()) return AssertionFailure() << "shadow holds nodes outside the tree";

  // In key order (in-order) the nodes of one row come left to right.
  std::vector<std::optional<std::ptrdiff_t>> last_on_row(static_cast<std::size_t>(t->height));
  std::vector<const layout_node<int>*> spine;
  const layout_node<int>* n = root;
  while (n != nullptr || !spine.empty()) {
    for (; n != nullptr; n = n->llink) spine.push_back(n);
    n = spine.back();
    spine.pop_back();
    auto& last = last_on_row[static_cast<std::size_t>(n->ycoord / spacing)];
    if (last && n->xcoord - *last < spacing)
      return AssertionFailure() << n->info.second << " at x " << n->xcoord << " is closer than " << spacing
                                << " to its left neighbour at x " << *last << " on row " << n->ycoord;
    last = n->xcoord;
    n = n->rlink;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace joinery::drawing::layout_testing
