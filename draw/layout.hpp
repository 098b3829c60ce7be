// Tidy layout of binary trees: Reingold and Tilford's algorithm, threaded form.
//
// Every node of a `tree` gets an integer position: it sits on the row of its
// depth (`ycoord` = `spacing` x depth, growing downward from the root at 0), a
// node with two children is centred between them, neighbours on one row are
// at least `spacing` apart, and a subtree is drawn identically wherever it
// occurs, pushed as close to its sibling as that separation allows.
//
// The layout works on a private, mutable shadow of the tree. `node_of_tree`
// builds it as a `shadow_tree`, which owns every `layout_node` in one vector;
// links between nodes are raw, non-owning pointers into that vector, so a
// thread may point anywhere in it and dropping the shadow frees everything at
// once, without any walk. `setup` is the bottom-up pass (rows, offsets and
// temporary threads along the contours), `petrify` the top-down pass
// (absolute positions, threads removed). `lay_out` runs all three.
//
// Cost: linear in the number of nodes, in time and in memory. No pass
// recurses: each keeps its own stack on the heap, so a chain of a million
// nodes is laid out as safely as a balanced tree. The persistent tree is only
// read, and any shape is accepted; nothing here depends on AVL balance.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "../tree/node.hpp"

namespace joinery::drawing {

// Both the least horizontal distance between neighbours on one row and the
// vertical distance between two rows.
inline constexpr std::ptrdiff_t spacing = 15;

template <class Key>
struct layout_node {
  std::pair<std::ptrdiff_t, Key> info;  // the tree node's height and key, as copied
  layout_node* llink = nullptr;         // left child; during setup a childless node may hold a thread here
  layout_node* rlink = nullptr;         // right child; likewise
  std::ptrdiff_t xcoord = 0;            // absolute horizontal position, set by petrify
  std::ptrdiff_t ycoord = 0;            // row coordinate, spacing x depth, set by setup
  std::ptrdiff_t offset = 0;            // distance to each child, or to a thread's target (never negative)
  bool thread = false;                  // one of the links is a thread
};

// The extreme node (leftmost or rightmost) of the deepest row of a subtree.
template <class Key>
struct extreme {
  layout_node<Key>* addr = nullptr;  // that node, or null when not yet set
  std::ptrdiff_t off = 0;            // its position relative to the subtree's root
  std::ptrdiff_t lev = -1;           // its row counted from the drawing's root; -1 for an empty subtree
};

// A fresh extreme: no node, offset 0, level -1.
template <class Key>
[[nodiscard]] constexpr extreme<Key> extr() noexcept {
  return {};
}

// Owns the shadow of one tree. Nodes are stored in pre-order (node, left
// subtree, right subtree), so `nodes()` visits them in the order a recursive
// walk from `root()` would. The shadow may be moved, never copied: the links
// point into its own storage.
template <class Key>
class shadow_tree {
 public:
  shadow_tree() = default;
  shadow_tree(shadow_tree&&) noexcept = default;
  shadow_tree& operator=(shadow_tree&&) noexcept = default;
  shadow_tree(const shadow_tree&) = delete;
  shadow_tree& operator=(const shadow_tree&) = delete;

  // The root link: null for the empty tree.
  [[nodiscard]] layout_node<Key>* root() noexcept { return root_; }
  [[nodiscard]] const layout_node<Key>* root() const noexcept { return root_; }

  // Every node, in pre-order. Not offered on a temporary shadow, whose
  // nodes would be gone before a loop over them began.
  [[nodiscard]] std::span<layout_node<Key>> nodes() & noexcept { return nodes_; }
  [[nodiscard]] std::span<const layout_node<Key>> nodes() const& noexcept { return nodes_; }
  void nodes() && = delete;
  [[nodiscard]] std::size_t size() const noexcept { return nodes_.size(); }
  [[nodiscard]] bool empty() const noexcept { return nodes_.empty(); }

 private:
  template <class K, class C>
  friend shadow_tree<K> node_of_tree(const tree<K, C>&);

  std::vector<layout_node<Key>> nodes_;
  layout_node<Key>* root_ = nullptr;
};

// The shadow of `t`: one node per record, holding its height and key, with
// coordinates and offsets 0 and no threads, stored in pre-order whatever the
// order the records are read in. A key is only ever copied or moved, never
// default-constructed or assigned. The empty tree gives an empty shadow
// (null root).
//
// The records lie scattered in memory, so reading them is what costs: a walk
// in pre-order waits for each record in turn, since the next one to read is
// known only once the last has arrived. So the records are read level by
// level instead, from a queue that already names the records some way
// ahead, which are asked for early. That visit copies each record's height
// and key and notes where its children stand in the queue. A walk in
// pre-order over those notes then makes the nodes, in the order they are
// stored, and links each to its parent as it is made. That walk reads the
// notes of each row from left to right, so it reads them as a few dozen
// streams, one per row, rather than at random; and a parent still waiting
// for its right child was made only that child's left sibling's subtree ago,
// so for all but the few nodes near the root it is still in cache.
template <class Key, class Compare>
[[nodiscard]] shadow_tree<Key> node_of_tree(const tree<Key, Compare>& t) {
  using record = typename tree<Key, Compare>::record;
  shadow_tree<Key> shadow;
  if (!t) return shadow;

  constexpr std::uintptr_t has_left = 1;
  constexpr std::uintptr_t has_right = 2;
  constexpr std::size_t ahead = 16;
  // Entry i names the i-th record in level order until that record is
  // visited, and then where its children are: the first one's index x 4,
  // and the two flags. A record is visited once every record before it
  // has been, so its entry is no longer needed as a name by then.
  std::vector<std::uintptr_t> levels;
  std::vector<std::pair<std::ptrdiff_t, Key>> infos;  // the heights and keys, in level order
  levels.push_back(reinterpret_cast<std::uintptr_t>(t.get()));
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i + ahead < levels.size()) joinery::detail::prefetch_record(reinterpret_cast<const record*>(levels[i + ahead]));
    const record* r = reinterpret_cast<const record*>(levels[i]);
    infos.emplace_back(r->height, r->key);
    std::uintptr_t entry = static_cast<std::uintptr_t>(levels.size()) << 2;
    if (r->left) {
      entry |= has_left;
      levels.push_back(reinterpret_cast<std::uintptr_t>(r->left.get()));
    }
    if (r->right) {
      entry |= has_right;
      levels.push_back(reinterpret_cast<std::uintptr_t>(r->right.get()));
    }
    levels[i] = entry;
  }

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
  stack.reserve(static_cast<std::size_t>(t->height));
  shadow.nodes_.reserve(infos.size());
  stack.push_back({0, &shadow.root_});
  while (!stack.empty()) {
    const pending next = stack.back();
    stack.pop_back();
    layout_node<Key>& made = shadow.nodes_.emplace_back(std::move(infos[next.index]));
    *next.link = &made;
    const std::size_t first = levels[next.index] >> 2;
    const std::uintptr_t flags = levels[next.index] & 3;
    if (flags == (has_left | has_right)) {
      stack.push_back({first + 1, &made.rlink});
      stack.push_back({first, &made.llink});
    } else if (flags == has_left) {
      stack.push_back({first, &made.llink});
    } else if (flags == has_right) {
      stack.push_back({first, &made.rlink});
    }
  }
  return shadow;
}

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
