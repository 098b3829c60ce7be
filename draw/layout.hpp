/// \file
/// Tidy layout of binary trees: Reingold and Tilford's algorithm, threaded
/// form.
///
/// Every node of a `tree` gets an integer position: it sits on the row of its
/// depth (`ycoord` = `spacing` x depth, growing downward from the root at 0), a
/// node with two children is centred between them, neighbours on one row are
/// at least their separation apart, and a subtree is drawn identically
/// wherever it occurs, pushed as close to its sibling as that separation
/// allows.
///
/// The separation is a function of the two neighbours, the left one first:
/// the least distance between their centres. It must never be less than
/// `spacing`, and by default it is `spacing` for every pair
/// (`constant_spacing`); a drawing whose labels are wider than that gives one
/// that grows with them.
///
/// The method works on the tree's shadow (draw/shadow.hpp) in two passes.
/// `setup` goes bottom-up: it gives every node its row and the offset to its
/// children, and threads the contours of subtrees shallower than their
/// siblings. `petrify` goes top-down: it turns offsets into absolute positions
/// and removes the threads. `place_nodes` runs both on a shadow, and `lay_out`
/// builds the shadow of a tree and places it.
///
/// Cost: linear in the number of nodes, in time and in memory. No pass
/// recurses: each keeps its own stack on the heap, so a chain of a million
/// nodes is laid out as safely as a balanced tree. The persistent tree is only
/// read, and any shape is accepted; nothing here depends on AVL balance.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "../tree/node.hpp"
#include "shadow.hpp"

namespace joinery::drawing {

/// Both the least horizontal distance between neighbours on one row and the
/// vertical distance between two rows.
inline constexpr std::ptrdiff_t spacing = 15;

/// The separation of neighbours that hold nothing wider than `spacing`: the
/// default of `setup` and `place_nodes`.
struct constant_spacing {
  /// `spacing`, whatever the two neighbours.
  template <class Key>
  [[nodiscard]] constexpr std::ptrdiff_t operator()(const layout_node<Key>&, const layout_node<Key>&) const noexcept {
    return spacing;
  }
};

namespace detail {

// What a subtree hands up to its parent in `setup`: the two extremes of its
// deepest row, with offsets relative to the subtree's root. An empty subtree
// hands up two fresh extremes, whose level -1 loses to any row.
template <class Key>
struct deepest_row {
  extreme<Key> rmost;
  extreme<Key> lmost;
};

// A childless node: it is its own deepest row, and has no offset.
template <class Key>
[[nodiscard]] deepest_row<Key> leaf_row(layout_node<Key>& n, std::ptrdiff_t level) noexcept {
  n.offset = 0;
  return {{&n, 0, level}, {&n, 0, level}};
}

// One row down a contour: the node reached and the horizontal move to it,
// positive to the right. Either link followed may be a thread, whose offset
// is its horizontal distance and whose side gives the direction.
template <class Key>
struct contour_step {
  layout_node<Key>* next;
  std::ptrdiff_t shift;
};

// The right contour of a subtree carries on at a node's right link when it
// has one, and at its left link otherwise.
template <class Key>
[[nodiscard]] contour_step<Key> next_on_right_contour(const layout_node<Key>& n) noexcept {
  if (n.rlink != nullptr) return {n.rlink, n.offset};
  return {n.llink, -n.offset};
}

// The left contour: the mirror image.
template <class Key>
[[nodiscard]] contour_step<Key> next_on_left_contour(const layout_node<Key>& n) noexcept {
  if (n.llink != nullptr) return {n.llink, -n.offset};
  return {n.rlink, n.offset};
}

// Where the contour walk under a node stopped, and what it found.
template <class Key>
struct contour_walk {
  layout_node<Key>* l;     // on the right contour of the left subtree; null once that ran out
  layout_node<Key>* r;     // on the left contour of the right subtree; likewise
  std::ptrdiff_t rootsep;  // the distance the node's two children must stand apart
  std::ptrdiff_t loffsum;  // the position of l relative to the left child
  std::ptrdiff_t roffsum;  // the position of r relative to the right child
};

// Walk the contours. The cursors l and r go down the two facing contours of
// the node's subtrees a row at a time, as long as both subtrees have rows:
// on each row they are the two neighbours that meet across the node.
// `cursep` is the distance between l and r on the current row if the
// children stand `rootsep` apart; whenever a row is tighter than the
// separation of l and r, `rootsep` grows by the shortfall. `loffsum` and
// `roffsum` sum the moves of each cursor from its subtree's root.
template <class Key, class Separation>
[[nodiscard]] contour_walk<Key> walk_contours(const layout_node<Key>& n, const Separation& separation) {
  contour_walk<Key> walk{n.llink, n.rlink, spacing, 0, 0};
  std::ptrdiff_t cursep = spacing;
  while (walk.l != nullptr && walk.r != nullptr) {
    const std::ptrdiff_t least = separation(*walk.l, *walk.r);
    if (cursep < least) {
      walk.rootsep += least - cursep;
      cursep = least;
    }
    const contour_step<Key> left = next_on_right_contour(*walk.l);
    walk.l = left.next;
    walk.loffsum += left.shift;
    cursep -= left.shift;
    const contour_step<Key> right = next_on_left_contour(*walk.r);
    walk.r = right.next;
    walk.roffsum += right.shift;
    cursep += right.shift;
  }
  return walk;
}

// Centre the node over its children: half of `rootsep`, rounded up, to each
// side, so that two children stand at least 16 apart, and an only child 8 to
// its side.
template <class Key>
void centre_over_children(layout_node<Key>& n, const contour_walk<Key>& walk) noexcept {
  n.offset = (walk.rootsep + 1) / 2;
}

// Choose the extremes of the node's deepest row: each comes from the deeper
// subtree, and on equal depth the left subtree gives the leftmost and the
// right subtree the rightmost. Their offsets are made relative to the node.
template <class Key>
[[nodiscard]] deepest_row<Key> choose_extremes(const layout_node<Key>& n, const deepest_row<Key>& left,
                                               const deepest_row<Key>& right) noexcept {
  deepest_row<Key> row;
  if (right.lmost.lev > left.lmost.lev || n.llink == nullptr) {
    row.lmost = right.lmost;
    row.lmost.off += n.offset;
  } else {
    row.lmost = left.lmost;
    row.lmost.off -= n.offset;
  }
  if (left.rmost.lev > right.rmost.lev || n.rlink == nullptr) {
    row.rmost = left.rmost;
    row.rmost.off -= n.offset;
  } else {
    row.rmost = right.rmost;
    row.rmost.off += n.offset;
  }
  return row;
}

// Makes the childless node `from` carry a thread to `to`, a row lower and
// `dx` to the side (negative to the left), in its left or its right link.
template <class Key>
void set_thread(layout_node<Key>& from, layout_node<Key>* to, std::ptrdiff_t dx, bool in_left_link) noexcept {
  from.thread = true;
  from.offset = std::abs(dx);
  (in_left_link ? from.llink : from.rlink) = to;
}

// Thread the shallower side. A cursor still standing after the walk is on
// the row just below the other subtree's deepest row, so that row's facing
// extreme is threaded to it, and the node's contour on that side carries on
// into the deeper subtree. A cursor that never moved needs no thread: the
// other subtree was empty. All positions here are relative to the node.
template <class Key>
void thread_shallower_side(const layout_node<Key>& n, const contour_walk<Key>& walk, const deepest_row<Key>& left,
                           const deepest_row<Key>& right) noexcept {
  if (walk.l != nullptr && right.rmost.addr != nullptr && walk.l != n.llink) {
    // The left subtree is deeper: the right contour goes on from the right
    // subtree's rightmost node to l, held on the left when l is straight below.
    const std::ptrdiff_t dx = (walk.loffsum - n.offset) - (right.rmost.off + n.offset);
    set_thread(*right.rmost.addr, walk.l, dx, dx <= 0);
  } else if (walk.r != nullptr && left.lmost.addr != nullptr && walk.r != n.rlink) {
    // The right subtree is deeper: the left contour goes on from the left
    // subtree's leftmost node to r, held on the right when r is straight below.
    const std::ptrdiff_t dx = (walk.roffsum + n.offset) - (left.lmost.off - n.offset);
    set_thread(*left.lmost.addr, walk.r, dx, dx < 0);
  }
}

// A call of the bottom-up recursion that waits on `setup`'s stack: a node
// with children, its row, and whether its left subtree is done.
template <class Key>
struct setup_call {
  layout_node<Key>* node;
  std::ptrdiff_t level;
  bool left_done;
};

}  // namespace detail

/// The bottom-up pass over the subtree at `t`, whose row is `level`: sets the
/// `ycoord` and `offset` of every node in it, keeping neighbours on each row
/// `separation` apart, and threads the contours of subtrees shallower than
/// their siblings. On return `rmost` and `lmost` name the rightmost and the
/// leftmost node of the subtree's deepest row, with `off` relative to `t`.
/// For an empty `t` only the two `lev` fields are set, to -1.
///
/// The subtree must hold no threads (it is fresh from `node_of_tree`, or has
/// been through `petrify`), and `separation(left, right)` must never be less
/// than `spacing`. Linear in the number of nodes, with stacks on the heap of at
/// most one entry per row; throws only `std::bad_alloc`, or what `separation`
/// throws.
template <class Key, class Separation = constant_spacing>
void setup(layout_node<Key>* t, std::ptrdiff_t level, extreme<Key>& rmost, extreme<Key>& lmost,
           const Separation& separation = {}) {
  // The textbook recursion, run on stacks of its own. The walk goes down left
  // links, setting each node's row, until it comes to an empty subtree or a
  // childless node, which is finished at once. Then it goes back up: a
  // finished left subtree waits, its deepest row on `waiting`, while the walk
  // goes down its sibling; a finished right subtree, or a left one without a
  // sibling, completes its parent, which is placed over its subtrees and is in
  // its turn a finished subtree. Each stack holds at most one entry per row.
  if (t == nullptr) {
    lmost.lev = -1;
    rmost.lev = -1;
    return;
  }

  using call = detail::setup_call<Key>;
  using row = detail::deepest_row<Key>;
  const auto height = static_cast<std::size_t>(t->info.first);
  std::vector<call> calls;
  calls.reserve(height);
  std::vector<row> waiting;
  waiting.reserve(height);
  layout_node<Key>* n = t;
  std::ptrdiff_t at = level;
  while (true) {
    // Down the left links. An empty subtree hands up fresh extremes.
    row finished;
    while (n != nullptr) {
      n->ycoord = spacing * at;
      if (n->llink == nullptr && n->rlink == nullptr) {
        finished = detail::leaf_row(*n, at);
        break;
      }
      calls.push_back({n, at, false});
      n = n->llink;
      ++at;
    }

    // Up, to the first call whose right subtree is still to do.
    while (true) {
      if (calls.empty()) {
        rmost = finished.rmost;
        lmost = finished.lmost;
        return;
      }
      call& c = calls.back();
      row left;
      row right;
      if (!c.left_done) {
        c.left_done = true;
        if (c.node->rlink != nullptr) {
          waiting.push_back(finished);
          n = c.node->rlink;
          at = c.level + 1;
          break;
        }
        left = finished;
      } else {
        left = waiting.back();
        waiting.pop_back();
        right = finished;
      }
      // Place the node over its subtrees.
      layout_node<Key>& parent = *c.node;
      const detail::contour_walk<Key> walk = detail::walk_contours(parent, separation);
      detail::centre_over_children(parent, walk);
      finished = detail::choose_extremes(parent, left, right);
      detail::thread_shallower_side(parent, walk, left, right);
      calls.pop_back();
    }
  }
}

/// The top-down pass: places `t` at `xpos` and every node below it at its
/// parent's position minus (left child) or plus (right child) the parent's
/// offset, and removes every thread; it follows `setup` on the same subtree.
/// Linear in the number of nodes, with a stack on the heap; throws only
/// `std::bad_alloc`.
template <class Key>
void petrify(layout_node<Key>* t, std::ptrdiff_t xpos) {
  // Since a thread only ever sits on a node without children, clearing a
  // node's links before following them means the walk follows real edges
  // only, and the order of the visits does not matter.
  if (t == nullptr) return;
  std::vector<std::pair<layout_node<Key>*, std::ptrdiff_t>> pending;
  pending.reserve(static_cast<std::size_t>(t->info.first));
  pending.emplace_back(t, xpos);
  while (!pending.empty()) {
    auto [n, x] = pending.back();
    pending.pop_back();
    // Down the left spine; each right child waits on the stack.
    while (n != nullptr) {
      n->xcoord = x;
      if (n->thread) {
        n->llink = nullptr;
        n->rlink = nullptr;
        n->thread = false;
      }
      if (n->rlink != nullptr) pending.emplace_back(n->rlink, x + n->offset);
      x -= n->offset;
      n = n->llink;
    }
  }
}

/// Places every node of a shadow fresh from `node_of_tree`: `setup` from row
/// 0, keeping neighbours `separation` apart, then `petrify` from position 0.
/// Every node then holds its final `xcoord` and `ycoord`, and `llink` and
/// `rlink` are exactly the tree's children. Linear in the number of nodes.
template <class Key, class Separation = constant_spacing>
void place_nodes(shadow_tree<Key>& shadow, const Separation& separation = {}) {
  extreme<Key> rmost = extr<Key>();
  extreme<Key> lmost = extr<Key>();
  setup(shadow.root(), 0, rmost, lmost, separation);
  petrify(shadow.root(), 0);
}

/// The whole layout of `t`, neighbours `spacing` apart: its shadow, placed.
/// Linear in the size of `t`, in time and memory; throws what copying or
/// moving a key throws, or `std::bad_alloc`.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] shadow_tree<Key> lay_out(const tree<Key, Compare, Storage, Balance>& t) {
  shadow_tree<Key> shadow = node_of_tree(t);
  place_nodes(shadow);
  return shadow;
}

}  // namespace joinery::drawing
