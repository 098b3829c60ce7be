/// \file
/// The shadow of a tree: the private, mutable copy that the layout works on.
///
/// `node_of_tree` builds it as a `shadow_tree`, which owns every `layout_node`
/// in one vector; links between nodes are raw, non-owning pointers into that
/// vector, so a thread may point anywhere in it and dropping the shadow frees
/// everything at once, without any walk. The persistent tree is only read,
/// and the shadow shares nothing with it: each key is copied.
/// An `extreme` names the leftmost or the rightmost node of a subtree's
/// deepest row, which the layout's bottom-up pass hands from child to parent.
///
/// Cost: linear in the number of nodes, in time and in memory, and no
/// recursion, so a chain of a million nodes is copied as safely as a balanced
/// tree.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "../tree/node.hpp"
#include "detail/level_order.hpp"

namespace joinery::drawing {

template <class Key>
struct folded_shadow;
struct folding;

/// One node of a shadow: a copy of a tree node's height and key, with the
/// positions and links that the layout sets.
template <class Key>
struct layout_node {
  std::pair<std::ptrdiff_t, Key> info;  ///< The tree node's height and key, as copied.
  layout_node* llink = nullptr;         ///< Left child; during setup a childless node may hold a thread here.
  layout_node* rlink = nullptr;         ///< Right child; likewise.
  std::ptrdiff_t xcoord = 0;            ///< Absolute horizontal position, set by `petrify`.
  std::ptrdiff_t ycoord = 0;            ///< Row coordinate, spacing x depth, set by `setup`.
  std::ptrdiff_t offset = 0;            ///< Distance to each child, or to a thread's target (never negative).
  bool thread = false;                  ///< One of the links is a thread.
};

/// The extreme node (leftmost or rightmost) of the deepest row of a subtree:
/// a plain value, copied field by field.
template <class Key>
struct extreme {
  layout_node<Key>* addr = nullptr;  ///< That node, or null when not yet set.
  std::ptrdiff_t off = 0;            ///< Its position relative to the subtree's root.
  std::ptrdiff_t lev = -1;           ///< Its row counted from the drawing's root; -1 for an empty subtree.
};

/// A fresh extreme: no node, offset 0, level -1.
template <class Key>
[[nodiscard]] constexpr extreme<Key> extr() noexcept {
  return {};
}

/// Owns the shadow of one tree. Nodes are stored in pre-order (node, left
/// subtree, right subtree), so `nodes()` visits them in the order a recursive
/// walk from `root()` would. The shadow may be moved, never copied: the links
/// point into its own storage, which a move keeps where it is.
template <class Key>
class shadow_tree {
 public:
  /// The shadow of the empty tree: no node, a null root.
  shadow_tree() = default;
  /// Takes over the nodes of `other`, links and all; never throws.
  shadow_tree(shadow_tree&&) noexcept = default;
  /// Takes over the nodes of `other`, dropping its own; never throws.
  shadow_tree& operator=(shadow_tree&&) noexcept = default;
  /// Not copied: the links point into its own storage.
  shadow_tree(const shadow_tree&) = delete;
  /// Not assigned a copy: the links point into its own storage.
  shadow_tree& operator=(const shadow_tree&) = delete;

  /// The root link: null for the empty tree.
  [[nodiscard]] layout_node<Key>* root() noexcept { return root_; }
  /// The root link, read-only: null for the empty tree.
  [[nodiscard]] const layout_node<Key>* root() const noexcept { return root_; }

  /// Every node, in pre-order.
  [[nodiscard]] std::span<layout_node<Key>> nodes() & noexcept { return nodes_; }
  /// Every node, in pre-order, read-only.
  [[nodiscard]] std::span<const layout_node<Key>> nodes() const& noexcept { return nodes_; }
  /// Not offered on a temporary shadow, whose nodes would be gone before a
  /// loop over them began.
  void nodes() && = delete;
  /// The number of nodes, one per record of the tree.
  [[nodiscard]] std::size_t size() const noexcept { return nodes_.size(); }
  /// Whether this is the shadow of the empty tree.
  [[nodiscard]] bool empty() const noexcept { return nodes_.empty(); }

 private:
  template <class K, class C, class S, class B>
  friend shadow_tree<K> node_of_tree(const tree<K, C, S, B>&);
  template <class K, class C, class S, class B>
  friend folded_shadow<K> node_of_folded_tree(const tree<K, C, S, B>&, const folding&);

  std::vector<layout_node<Key>> nodes_;
  layout_node<Key>* root_ = nullptr;
};

/// The shadow of `t`: one node per record, holding its height (counted, for
/// a tree whose records keep none) and key, with
/// coordinates and offsets 0 and no threads, stored in pre-order. A key is
/// only ever copied or moved, never default-constructed or assigned. The
/// empty tree gives an empty shadow (null root). Linear in the size of `t`,
/// in time and memory, whatever its shape; throws what copying or moving a
/// key throws, or `std::bad_alloc`, and then leaves nothing behind.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] shadow_tree<Key> node_of_tree(const tree<Key, Compare, Storage, Balance>& t) {
  // The records are read level by level, which lets the reads run ahead
  // (detail/level_order.hpp); a walk in pre-order over what that read noted
  // then makes the nodes, in the order they are stored, and links each to its
  // parent as it is made. That walk reads the notes of each row from left to
  // right, so it reads them as a few dozen streams, one per row, rather than
  // at random; and a parent still waiting for its right child was made only
  // that child's left sibling's subtree ago, so for all but the few nodes near
  // the root it is still in cache.
  shadow_tree<Key> shadow;
  if (!t) return shadow;
  detail::level_order_notes<Key> notes(t);

  // The walk keeps the children still to be made, each with the link that
  // will point to it: the right child under the left, so that the left one
  // is made first. Besides the two children just pushed, only right
  // children wait, one at most for each row above them, so the stack never
  // holds more entries than the tree has rows.
  struct pending {
    std::size_t index;
    layout_node<Key>** link;
  };
  std::vector<pending> stack;
  stack.reserve(static_cast<std::size_t>(notes.info(0).first));
  shadow.nodes_.reserve(notes.size());
  stack.push_back({0, &shadow.root_});
  while (!stack.empty()) {
    const pending next = stack.back();
    stack.pop_back();
    layout_node<Key>& made = shadow.nodes_.emplace_back(layout_node<Key>{std::move(notes.info(next.index))});
    *next.link = &made;
    const auto children = notes.children_of(next.index);
    if (children.left && children.right) {
      stack.push_back({children.first + 1, &made.rlink});
      stack.push_back({children.first, &made.llink});
    } else if (children.left) {
      stack.push_back({children.first, &made.llink});
    } else if (children.right) {
      stack.push_back({children.first, &made.rlink});
    }
  }
  return shadow;
}

}  // namespace joinery::drawing
