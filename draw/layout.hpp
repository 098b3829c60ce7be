// Tidy layout of binary trees: Reingold and Tilford's algorithm, threaded form.
//
// Every node of a `tree` gets an integer position: it sits on the row of its
// depth (`ycoord` = `spacing` x depth, growing downward from the root at 0), a
// node with two children is centred between them, neighbours on one row are
// at least `spacing` apart, and a subtree is drawn identically wherever it
// occurs, pushed as close to its sibling as that separation allows.
//
// The method works on the tree's shadow (draw/shadow.hpp) in two passes.
// `setup` goes bottom-up: it gives every node its row and the offset to its
// children, and threads the contours of subtrees shallower than their
// siblings. `petrify` goes top-down: it turns offsets into absolute positions
// and removes the threads. `lay_out` builds the shadow and runs both.
//
// Cost: linear in the number of nodes, in time and in memory. No pass
// recurses: each keeps its own stack on the heap, so a chain of a million
// nodes is laid out as safely as a balanced tree. The persistent tree is only
// read, and any shape is accepted; nothing here depends on AVL balance.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "draw/shadow.hpp"
#include "tree/node.hpp"

namespace joinery::drawing {

// Both the least horizontal distance between neighbours on one row and the
// vertical distance between two rows.
inline constexpr std::ptrdiff_t spacing = 15;

// The bottom-up pass over the subtree at `t`, whose row is `level`: sets the
// `ycoord` and `offset` of every node in it and threads the contours of
// subtrees shallower than their siblings. On return `rmost` and `lmost` name
// the rightmost and the leftmost node of the subtree's deepest row, with
// `off` relative to `t`. For an empty `t` only the two `lev` fields are set,
// to -1.
//
// This is the textbook recursion run on an explicit stack of frames; a frame
// keeps the four extremes that its two children fill in, and is combined
// once both children are done.
template <class Key>
void setup(layout_node<Key>* t, std::ptrdiff_t level, extreme<Key>& rmost, extreme<Key>& lmost) {
  if (t == nullptr) {
    lmost.lev = -1;
    rmost.lev = -1;
    return;
  }

  enum class stage : unsigned char { left, right, combine };
  struct frame {
    layout_node<Key>* t;
    std::ptrdiff_t level;
    stage next;
    extreme<Key> lr, ll, rr, rl;  // rightmost and leftmost of the left subtree, then of the right one
  };
  std::vector<frame> stack;
  stack.reserve(static_cast<std::size_t>(t->info.first));

  auto enter = [&stack](layout_node<Key>* n, std::ptrdiff_t lev) {
    n->ycoord = spacing * lev;
    stack.push_back(frame{n, lev, stage::left, extr<Key>(), extr<Key>(), extr<Key>(), extr<Key>()});
  };
  enter(t, level);

  while (true) {
    frame& f = stack.back();
    if (f.next == stage::left) {
      // An empty child leaves its two extremes as extr() made them, which is
      // all the recursive call would do (set `lev` to -1).
      f.next = stage::right;
      if (f.t->llink != nullptr) enter(f.t->llink, f.level + 1);
      continue;
    }
    if (f.next == stage::right) {
      f.next = stage::combine;
      if (f.t->rlink != nullptr) enter(f.t->rlink, f.level + 1);
      continue;
    }

    layout_node<Key>& n = *f.t;
    extreme<Key> out_r;
    extreme<Key> out_l;
    if (n.llink == nullptr && n.rlink == nullptr) {
      out_r = extreme<Key>{&n, 0, f.level};
      out_l = out_r;
      n.offset = 0;
    } else {
      // The contour walk. Cursor l follows the right contour of the left
      // subtree and r the left contour of the right one, a row at a time,
      // possibly along threads. `cursep` is the distance between l and r on
      // the current row for the present `rootsep`, the distance the two
      // children will stand apart; `loffsum` and `roffsum` are the positions
      // of l and r relative to n.llink and n.rlink. Whenever a row is too
      // tight, `rootsep` grows by the shortfall.
      layout_node<Key>* l = n.llink;
      layout_node<Key>* r = n.rlink;
      std::ptrdiff_t cursep = spacing;
      std::ptrdiff_t rootsep = spacing;
      std::ptrdiff_t loffsum = 0;
      std::ptrdiff_t roffsum = 0;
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

      // Half of `rootsep` rounded up: two children stand at least 16 apart.
      n.offset = (rootsep + 1) / 2;
      loffsum -= n.offset;
      roffsum += n.offset;

      // On equal depth the left subtree gives the leftmost extreme and the
      // right subtree the rightmost one.
      if (f.rl.lev > f.ll.lev || n.llink == nullptr) {
        out_l = f.rl;
        out_l.off += n.offset;
      } else {
        out_l = f.ll;
        out_l.off -= n.offset;
      }
      if (f.lr.lev > f.rr.lev || n.rlink == nullptr) {
        out_r = f.lr;
        out_r.off -= n.offset;
      } else {
        out_r = f.rr;
        out_r.off += n.offset;
      }

      // A cursor left standing is one row below the other subtree's deepest
      // row; thread that row's facing extreme to it so that the contour
      // carries on there. A cursor that never moved needs no thread: the
      // other side was empty.
      if (l != nullptr && f.rr.addr != nullptr && l != n.llink) {
        layout_node<Key>& a = *f.rr.addr;
        a.thread = true;
        a.offset = std::abs(f.rr.off + n.offset - loffsum);
        if (loffsum - n.offset <= f.rr.off) {
          a.llink = l;
        } else {
          a.rlink = l;
        }
      } else if (r != nullptr && f.ll.addr != nullptr && r != n.rlink) {
        layout_node<Key>& b = *f.ll.addr;
        b.thread = true;
        b.offset = std::abs(f.ll.off - n.offset - roffsum);
        if (roffsum + n.offset >= f.ll.off) {
          b.rlink = r;
        } else {
          b.llink = r;
        }
      }
    }

    stack.pop_back();
    if (stack.empty()) {
      rmost = out_r;
      lmost = out_l;
      return;
    }
    // The finished frame was the left child of the one below it while that
    // one still waits for its right child, and the right child otherwise.
    frame& parent = stack.back();
    if (parent.next == stage::right) {
      parent.lr = out_r;
      parent.ll = out_l;
    } else {
      parent.rr = out_r;
      parent.rl = out_l;
    }
  }
}

// The top-down pass: places `t` at `xpos` and every node below it at its
// parent's position minus (left child) or plus (right child) the parent's
// offset, and removes every thread. Since a thread only ever sits on a node
// without children, clearing a node's links before following them means the
// walk follows real edges only, and the order of the visits does not matter.
template <class Key>
void petrify(layout_node<Key>* t, std::ptrdiff_t xpos) {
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

// The whole layout of `t`: its shadow after `setup` from row 0 and `petrify`
// from position 0. Every node then holds its final `xcoord` and `ycoord`,
// and `llink` and `rlink` are exactly the tree's children.
template <class Key, class Compare>
[[nodiscard]] shadow_tree<Key> lay_out(const tree<Key, Compare>& t) {
  shadow_tree<Key> shadow = node_of_tree(t);
  extreme<Key> rmost = extr<Key>();
  extreme<Key> lmost = extr<Key>();
  setup(shadow.root(), 0, rmost, lmost);
  petrify(shadow.root(), 0);
  return shadow;
}

}  // namespace joinery::drawing
