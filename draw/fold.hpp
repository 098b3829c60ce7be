/// \file
/// Folded pictures of large trees. With a fold depth N, a drawing shows the
/// nodes of a tree's first N rows and folds each subtree that hangs below
/// them into one mark where its root would stand, labelled with the
/// subtree's size and height; a subtree of one node is drawn as itself, as
/// no mark would be smaller. A tree of any size is then drawn with at most
/// 2^(N+1) - 1 nodes and marks. A mark may be opened: its subtree is drawn
/// too, and folds again N rows below the opened record.
///
/// `node_of_folded_tree` is `node_of_tree` for a folded drawing: the shadow
/// holds what is drawn, nodes and marks, in pre-order, and beside each its
/// record and, for a mark, the size of the subtree it stands for. It walks
/// with a stack of its own and, for a tree whose records keep their height
/// (an AVL tree), reads no record below a mark, so that its cost is that of
/// what is drawn, whatever the size and the shape of the tree. The records
/// of the other schemes keep no height: the height of each mark is counted,
/// once, and the cost is then linear in the size of the tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "../tree/node.hpp"
#include "../tree/query.hpp"
#include "detail/level_order.hpp"
#include "detail/shared_records.hpp"
#include "shadow.hpp"

namespace joinery::drawing {

/// Which subtrees a drawing folds: those whose roots stand `depth` rows below
/// the root, or below an opened record, unless they are opened themselves.
struct folding {
  /// The rows of nodes drawn above the marks, at least 1.
  std::size_t depth = 1;
  /// The records whose subtrees are drawn although they would fold, sorted by
  /// `std::less<const void*>`.
  std::span<const void* const> opened;

  /// Whether `record` is among the opened records.
  [[nodiscard]] bool is_opened(const void* record) const {
    return std::binary_search(opened.begin(), opened.end(), record, std::less<const void*>());
  }
};

/// The shadow of a folded drawing of one tree.
template <class Key>
struct folded_shadow {
  /// What is drawn, nodes and marks, in pre-order; a mark is a leaf holding
  /// the height and key of the root of the subtree it folds.
  shadow_tree<Key> shadow;
  /// For each node of `shadow`, by index: the size of the subtree it folds,
  /// or 0 for a node drawn as itself.
  std::vector<std::uint32_t> folded;
  /// For each node of `shadow`, by index: its record.
  std::vector<const void*> records;
  /// For each node of `shadow`, by index: its place in the pre-order of the
  /// whole tree.
  std::vector<std::size_t> places;
};

/// One subtree that a folded drawing shows, as a node or as a mark, as
/// `for_each_drawn` visits it.
template <class Tree>
struct drawn_subtree {
  /// The subtree rooted at what is drawn, not empty.
  const Tree& subtree;
  /// Whether it is drawn as a mark.
  bool folds;
  /// Its root's place in the pre-order of the whole tree.
  std::size_t place;
  /// The index, in the order of the visits, of the node it hangs from; all
  /// bits set for the root.
  std::size_t parent;
  /// Whether it is that node's left child.
  bool left;
};

/// Visits what a drawing of `t` folded by `f` shows, nodes and marks, in
/// pre-order, with a stack of its own: `visit(drawn_subtree)` once each. No
/// record below a mark is read. A fold depth of 0 is taken as 1.
template <class Tree, class Visit>
void for_each_drawn(const Tree& t, const folding& f, Visit&& visit) {
  constexpr std::size_t no_parent = static_cast<std::size_t>(-1);
  if (!t) return;
  const std::size_t depth = std::max<std::size_t>(f.depth, 1);
  // Each subtree still to be visited, with its parent, its row and the row
  // at which its subtree folds.
  struct pending {
    const Tree* subtree;
    std::size_t parent;
    bool left;
    std::size_t row;
    std::size_t fold_row;
    std::size_t place;
  };
  std::vector<pending> stack;
  stack.push_back({&t, no_parent, false, 0, depth, 0});
  std::size_t visited = 0;
  while (!stack.empty()) {
    const pending p = stack.back();
    stack.pop_back();
    const auto& r = **p.subtree;
    const bool folds = p.row == p.fold_row && r.size > 1 && !f.is_opened(p.subtree->get());
    const std::size_t index = visited++;
    visit(drawn_subtree<Tree>{*p.subtree, folds, p.place, p.parent, p.left});
    if (folds) continue;
    std::size_t fold_row = p.fold_row;
    if (p.row == fold_row) fold_row = p.row + depth;  // an opened record
    const std::size_t left = r.left ? r.left->size : 0;
    // The right child under the left, so that the left one comes first.
    if (r.right) stack.push_back({&r.right, index, false, p.row + 1, fold_row, p.place + 1 + left});
    if (r.left) stack.push_back({&r.left, index, true, p.row + 1, fold_row, p.place + 1});
  }
}

/// The shadow of `t` folded by `f`, as `node_of_tree` makes a shadow: heights
/// and keys copied, nothing placed. A fold depth of 0 is taken as 1. Where
/// the records keep no height, each mark's subtree has its height counted
/// (which reads its records) and each node's follows from its children's.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] folded_shadow<Key> node_of_folded_tree(const tree<Key, Compare, Storage, Balance>& t, const folding& f) {
  using tree_type = tree<Key, Compare, Storage, Balance>;
  using record = typename tree_type::record;
  constexpr bool keeps_height = detail::keeps_height<record>;
  folded_shadow<Key> made;
  // The nodes are counted first, so that the vector of nodes never moves
  // once they are linked.
  std::size_t count = 0;
  for_each_drawn(t, f, [&count](const drawn_subtree<tree_type>&) { ++count; });
  made.shadow.nodes_.reserve(count);
  made.folded.reserve(count);
  made.records.reserve(count);
  made.places.reserve(count);
  for_each_drawn(t, f, [&](const drawn_subtree<tree_type>& d) {
    const record& r = *d.subtree;
    std::ptrdiff_t height = 0;  // a node's, where records keep none, once its children's are known
    if constexpr (keeps_height) {
      height = static_cast<std::ptrdiff_t>(r.height);
    } else if (d.folds) {
      height = measured_height(d.subtree);
    }
    layout_node<Key>& n = made.shadow.nodes_.emplace_back(layout_node<Key>{{height, r.key}});
    if (d.parent == static_cast<std::size_t>(-1)) {
      made.shadow.root_ = &n;
    } else {
      layout_node<Key>& parent = made.shadow.nodes_[d.parent];
      (d.left ? parent.llink : parent.rlink) = &n;
    }
    made.records.push_back(&r);
    made.places.push_back(d.place);
    made.folded.push_back(d.folds ? r.size : 0);
  });
  if constexpr (!keeps_height) {
    // Children stand after their parents in pre-order.
    auto& nodes = made.shadow.nodes_;
    for (std::size_t i = nodes.size(); i-- > 0;) {
      if (made.folded[i] != 0) continue;
      const std::ptrdiff_t left = nodes[i].llink ? nodes[i].llink->info.first : 0;
      const std::ptrdiff_t right = nodes[i].rlink ? nodes[i].rlink->info.first : 0;
      nodes[i].info.first = std::max(left, right) + 1;
    }
  }
  return made;
}

namespace detail {

// For each folded version, whether each node or mark drawn is a record that
// another version holds too, drawn or folded: the sharing of the whole
// trees (shared_records.hpp), read at the places in them of what is drawn
// (folded_shadow::places).
template <class Tree>
[[nodiscard]] std::vector<std::vector<bool>> shared_records(std::span<const Tree> versions,
                                                            std::span<const std::vector<std::size_t>> places) {
  const std::vector<std::vector<bool>> whole = shared_records(versions);
  std::vector<std::vector<bool>> drawn(places.size());
  for (std::size_t v = 0; v < places.size(); ++v) {
    drawn[v].reserve(places[v].size());
    for (const std::size_t place : places[v]) drawn[v].push_back(whole[v][place]);
  }
  return drawn;
}

}  // namespace detail

}  // namespace joinery::drawing
