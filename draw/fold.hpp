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
/// with a stack of its own and reads no record below a mark, so its cost is
/// that of what is drawn, whatever the size and the shape of the tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "../tree/node.hpp"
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

/// The shadow of `t` folded by `f`, as `node_of_tree` makes a shadow: heights
/// and keys copied, nothing placed. A fold depth of 0 is taken as 1.
template <class Key, class Compare, class Storage>
[[nodiscard]] folded_shadow<Key> node_of_folded_tree(const tree<Key, Compare, Storage>& t, const folding& f) {
  using record = typename tree<Key, Compare, Storage>::record;
  folded_shadow<Key> made;
  if (!t) return made;
  const std::size_t depth = std::max<std::size_t>(f.depth, 1);
  // Each record still to be made, with the link that will point to it, its
  // row and the row at which its subtree folds.
  struct pending {
    const record* r;
    layout_node<Key>** link;
    std::size_t row;
    std::size_t fold_row;
    std::size_t place;  // in the whole tree's pre-order
  };
  // The nodes are counted first, so that the vector of nodes never moves
  // once they are linked.
  std::size_t count = 0;
  std::vector<pending> stack;
  // The children of a record drawn as a node, the right one first, so that
  // the left one is made first; `link(side)` is the link to each.
  const auto children = [&](const pending& p, auto&& link) {
    std::size_t fold_row = p.fold_row;
    if (p.row == fold_row) fold_row = p.row + depth;  // an opened record
    const std::size_t left = p.r->left ? p.r->left->size : 0;
    if (p.r->right) stack.push_back({p.r->right.get(), link(false), p.row + 1, fold_row, p.place + 1 + left});
    if (p.r->left) stack.push_back({p.r->left.get(), link(true), p.row + 1, fold_row, p.place + 1});
  };
  const auto folds = [&](const pending& p) { return p.row == p.fold_row && p.r->size > 1 && !f.is_opened(p.r); };
  stack.push_back({t.get(), nullptr, 0, depth, 0});
  while (!stack.empty()) {
    const pending p = stack.back();
    stack.pop_back();
    ++count;
    if (!folds(p)) children(p, [](bool) -> layout_node<Key>** { return nullptr; });
  }

  made.shadow.nodes_.reserve(count);
  made.folded.reserve(count);
  made.records.reserve(count);
  made.places.reserve(count);
  stack.push_back({t.get(), &made.shadow.root_, 0, depth, 0});
  while (!stack.empty()) {
    const pending p = stack.back();
    stack.pop_back();
    layout_node<Key>& n =
        made.shadow.nodes_.emplace_back(layout_node<Key>{{static_cast<std::ptrdiff_t>(p.r->height), p.r->key}});
    *p.link = &n;
    made.records.push_back(p.r);
    made.places.push_back(p.place);
    if (folds(p)) {
      made.folded.push_back(p.r->size);
      continue;
    }
    made.folded.push_back(0);
    // The nodes never move: the vector holds room for them all.
    children(p, [&n](bool left) { return left ? &n.llink : &n.rlink; });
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
