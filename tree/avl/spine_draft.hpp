// The halves that the fused updates (update.hpp) build: a draft, a tree
// whose top records along one spine are not made yet, and a made half,
// built record by record.
//
// An update rebuilds a tree bottom up, and a record it has just made may be
// taken apart again a moment later: a removal's merge walks down the whole
// right spine of the lesser half that the split has just built, and its
// final join down the spine of the taller side. A draft holds that spine as
// parts instead: for each node on it, its subtree off the spine (made), its
// key and its height, the lowest node over a made `base`. The joins push
// nodes onto it and take nodes off it as they would make and take apart
// records, and `make` builds the records once, when the shape is settled.
// Taking a node of a draft apart costs nothing; below the nodes, the base's
// records are taken apart as any update takes apart the records of a tree
// handed to it (handover.hpp). Where nothing walks a half again, building
// it at once costs less than keeping parts: a made half offers the same
// steps.
//
// A draft's nodes lie on one downward path, so there are never more of them
// than its height. The updates that use drafts do so only for trees of
// height below `draft_capacity - 1`, which every balanced tree that fits in
// memory is, so a draft lives on the stack and never grows.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/inline.hpp"
#include "../detail/side.hpp"
#include "../node.hpp"

namespace joinery::detail {

inline constexpr std::size_t draft_capacity = 64;

// A stack of at most `draft_capacity` entries in raw storage on the stack:
// making one writes a single pointer, and entries are built in place.
template <class T>
class bounded_stack {
 public:
  bounded_stack() noexcept : top_(slots()) {}
  bounded_stack(const bounded_stack&) = delete;
  bounded_stack& operator=(const bounded_stack&) = delete;
  ~bounded_stack() { clear(); }

  [[nodiscard]] bool empty() const noexcept { return top_ == slots(); }
  [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(top_ - slots()); }
  template <class... Parts>
  JOINERY_ALWAYS_INLINE void emplace(Parts&&... parts) {
    ::new (static_cast<void*>(top_)) T{std::forward<Parts>(parts)...};
    ++top_;
  }
  [[nodiscard]] T& top() noexcept { return top_[-1]; }
  [[nodiscard]] const T& top() const noexcept { return top_[-1]; }
  // The entry `i` places above the bottom one.
  [[nodiscard]] T& operator[](std::size_t i) noexcept { return slots()[i]; }
  [[nodiscard]] const T& operator[](std::size_t i) const noexcept { return slots()[i]; }
  void drop_top() noexcept {
    --top_;
    top_->~T();
  }
  void clear() noexcept {
    while (top_ != slots()) drop_top();
  }

 private:
  T* slots() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* slots() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_)); }

  alignas(T) std::byte storage_[draft_capacity * sizeof(T)];
  T* top_;
};

// The parts of a node on a spine: the subtree off the spine and the key.
template <class Tree>
struct spine_node {
  Tree outer;
  taken_key<Tree> key;
};

// `Outer` is the side of each node's subtree off the spine: a draft with its
// right spine open has its nodes' left subtrees made, and the reverse.
template <side Outer, class Tree>
class spine_draft {
  static constexpr side inward = opposite(Outer);

  struct entry {
    Tree outer;
    taken_key<Tree> key;
    std::ptrdiff_t height;  // of the subtree from this node down
  };

 public:
  spine_draft() noexcept = default;
  spine_draft(const spine_draft&) = delete;
  spine_draft& operator=(const spine_draft&) = delete;

  [[nodiscard]] bool empty() const noexcept { return entries_.empty() && !base_; }
  [[nodiscard]] std::ptrdiff_t height() const noexcept {
    return entries_.empty() ? joinery::height(base_) : entries_.top().height;
  }
  // The height of what is left when the top node is taken off (not empty).
  [[nodiscard]] std::ptrdiff_t height_below_top() const noexcept {
    const std::size_t n = entries_.size();
    if (n > 1) return entries_[n - 2].height;
    if (n == 1) return joinery::height(base_);
    return joinery::height(child<inward>(*base_));
  }

  // The node with `outer` on side `Outer` of `key` and the draft on the
  // other side becomes the draft.
  template <class Outer_tree, class Key>
  JOINERY_ALWAYS_INLINE void push(Outer_tree&& outer, Key&& key) {
    const std::ptrdiff_t ho = joinery::height(outer);
    const std::ptrdiff_t hi = height();
    entries_.emplace(std::forward<Outer_tree>(outer), std::forward<Key>(key), 1 + (ho > hi ? ho : hi));
  }

  // The top node (the draft not empty), to be taken apart: its subtree off
  // the spine and its key, moved out by the caller before `drop_top`.
  // Without nodes, the base's root is taken apart first.
  [[nodiscard]] JOINERY_ALWAYS_INLINE entry& top() {
    if (entries_.empty()) open_base();
    return entries_.top();
  }
  void drop_top() noexcept { entries_.drop_top(); }
  // The rotation that lifts the top node over a node of `beside` and `key`
  // (the draft not empty): node(node(beside, key, top's outer), top's key,
  // below the top), with `beside` on side `Outer`.
  template <class Beside, class Key>
  JOINERY_ALWAYS_INLINE void rotate_top(Beside&& beside, Key&& key) {
    entry& e = top();
    e.outer = node_with<Outer>(std::forward<Beside>(beside), std::forward<Key>(key), std::move(e.outer));
    const std::ptrdiff_t ho = joinery::height(e.outer);
    const std::ptrdiff_t hi = height_below_top();
    e.height = 1 + (ho > hi ? ho : hi);
  }

  // The nodes from the lowest up, for an update that takes the draft apart
  // from the bottom: `base()` first, then `node(i)` for i below `nodes()`,
  // whose parts the caller moves out; `clear()` then drops what is left.
  [[nodiscard]] Tree& base() noexcept { return base_; }
  [[nodiscard]] std::size_t nodes() const noexcept { return entries_.size(); }
  [[nodiscard]] entry& node(std::size_t i) noexcept { return entries_[i]; }
  void clear() noexcept {
    entries_.clear();
    base_ = Tree();
  }

  // Starts again from a made tree (the draft empty).
  void reset(Tree&& base) noexcept { base_ = std::move(base); }

  // The records, made from the lowest node up; the draft is left empty.
  // Should a record fail to be made, the parts not yet used stay in the
  // draft and are released with it.
  [[nodiscard]] Tree make() {
    Tree made = std::move(base_);
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
      entry& e = entries_[i];
      made = node_with<Outer>(std::move(e.outer), std::move(e.key), std::move(made));
    }
    entries_.clear();
    return made;
  }

 private:
  // The base's root becomes the draft's only node.
  void open_base() {
    auto parts = take_apart(std::move(base_));
    base_ = std::move(part<inward>(parts));
    push(std::move(part<Outer>(parts)), std::move(parts.key));
  }

  bounded_stack<entry> entries_;  // the lowest node first
  Tree base_;
};

// A half built record by record: the same steps as a draft, each made at
// once.
template <side Outer, class Tree>
class made_half {
  static constexpr side inward = opposite(Outer);

 public:
  made_half() noexcept = default;
  made_half(const made_half&) = delete;
  made_half& operator=(const made_half&) = delete;

  [[nodiscard]] bool empty() const noexcept { return !tree_; }
  [[nodiscard]] std::ptrdiff_t height() const noexcept { return joinery::height(tree_); }
  template <class Outer_tree, class Key>
  JOINERY_ALWAYS_INLINE void push(Outer_tree&& outer, Key&& key) {
    tree_ = node_with<Outer>(std::forward<Outer_tree>(outer), std::forward<Key>(key), std::move(tree_));
  }
  template <class Beside, class Key>
  JOINERY_ALWAYS_INLINE void rotate_top(Beside&& beside, Key&& key) {
    auto lifted = take_apart(std::move(tree_));
    tree_ = node_with<Outer>(
        node_with<Outer>(std::forward<Beside>(beside), std::forward<Key>(key), std::move(part<Outer>(lifted))),
        std::move(lifted.key), std::move(part<inward>(lifted)));
  }
  void reset(Tree&& t) noexcept { tree_ = std::move(t); }
  [[nodiscard]] Tree make() noexcept { return std::move(tree_); }

 private:
  Tree tree_;
};

}  // namespace joinery::detail
