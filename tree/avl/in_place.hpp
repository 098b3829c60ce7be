// Insertion and removal that change an AVL tree in place, for a transient
// set (engines/transient.hpp): the textbook updates, one descent and a
// rebuilding of the path with a rotation where a node is out of balance,
// made on records the owner alone holds. Their trees are AVL trees of the
// same keys as `add`'s and `remove`'s, not those very trees.
//
// Every record that the path passes is made again, in its own storage (a
// record keeps its size, which changes all the way up), and a rotation
// builds each record it makes in the storage of one it takes apart, so an
// insertion takes one block, for its new key, and a removal frees one.
// Records that another tree still holds are copied first, once: after that
// the owner holds the copies alone.
//
// Each update has three steps. The descent compares keys and changes
// nothing. Then everything that can fail is done: the new key's record is
// made, and the records that the rebuilding will take apart but that the
// owner does not hold alone are copied into records it does (a copy of a
// path that another tree shares, and, for a removal, the subtrees off the
// path that a rotation will take apart, found beforehand from the heights).
// Last, the rebuilding, which cannot fail. So an update either succeeds or
// leaves the tree as it was.
//
// The path is kept in arrays on the stack: these updates take only trees
// lower than `in_place_room` (every balanced tree that fits in memory) and
// in AVL balance along their path, and decline the others, which the
// caller updates another way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/inline.hpp"
#include "../detail/ownership.hpp"
#include "../detail/raise.hpp"
#include "../detail/side.hpp"
#include "../detail/small_stack.hpp"
#include "../node.hpp"
#include "../order.hpp"
#include "join.hpp"

namespace joinery::detail {

inline constexpr std::size_t in_place_room = 64;

// The parts of a record that its owner alone holds, taken apart without a
// test: its children move out, and the record is kept as a shell.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE node_parts<Tree> take_owned(Tree t) noexcept {
  using own = ownership<Tree>;
  const auto* r = own::root(t);
  node_parts<Tree> parts{own::adopt(r->left), shell<Tree>(r), own::adopt(r->right)};
  own::forget(t);
  return parts;
}

// How a node of a subtree `low` high and one taller by 2, whose children are
// `outer` and `inner` high (the outer one on the far side from `low`), is
// put in balance: lifting the taller one (a single rotation), or its inner
// child (a double one).
enum class lift { taller, inner };

[[nodiscard]] constexpr lift lift_for(std::ptrdiff_t outer, std::ptrdiff_t inner) noexcept {
  return outer >= inner ? lift::taller : lift::inner;
}

// The node of `tall`, on side `Tall`, the key of `key` and `low`, with
// `tall` 2 higher than `low`, put in balance. The updates see to it that
// `tall`, and its inner child when that is lifted, are the owner's alone; a
// record that another tree holds is never taken apart here all the same
// (on a tree made out of balance with `node`, whose nodes may be out of
// balance off the path, the node is then left as it is, or lifted once).
template <side Tall, class Tree>
[[nodiscard]] Tree lifted(Tree tall, shell<Tree>&& key, Tree low) noexcept {
  constexpr side inward = opposite(Tall);
  using own = ownership<Tree>;
  if (!own::sole(tall.get())) return node_with<Tall>(std::move(tall), std::move(key), std::move(low));
  auto top = take_owned(std::move(tall));
  Tree& outer = part<Tall>(top);
  Tree& inner = part<inward>(top);
  if (lift_for(height(outer), height(inner)) == lift::taller || !own::sole(inner.get())) {
    return node_with<Tall>(std::move(outer), std::move(top.key),
                           node_with<Tall>(std::move(inner), std::move(key), std::move(low)));
  }
  auto middle = take_owned(std::move(inner));
  return node_with<Tall>(node_with<Tall>(std::move(outer), std::move(top.key), std::move(part<Tall>(middle))),
                         std::move(middle.key),
                         node_with<Tall>(std::move(part<inward>(middle)), std::move(key), std::move(low)));
}

// node(left, key, right) for subtrees whose heights differ by at most 2,
// the taller one lifted where they differ by 2.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE Tree balanced_node(Tree left, shell<Tree>&& key, Tree right) noexcept {
  const std::ptrdiff_t hl = height(left);
  const std::ptrdiff_t hr = height(right);
  if (hl > hr + 1) return lifted<side::left>(std::move(left), std::move(key), std::move(right));
  if (hr > hl + 1) return lifted<side::right>(std::move(right), std::move(key), std::move(left));
  return make_node<Tree>(std::move(left), std::move(key), std::move(right));
}

// The path of an update in place: the records passed from the root down,
// the side taken at each, and, for the records from `shared()` on, which
// the owner does not hold alone, their copies.
template <class Tree>
class owned_descent {
  using record = typename Tree::record;
  using own = ownership<Tree>;

 public:
  owned_descent() noexcept = default;
  owned_descent(const owned_descent&) = delete;
  owned_descent& operator=(const owned_descent&) = delete;

  [[nodiscard]] std::size_t depth() const noexcept { return depth_; }
  [[nodiscard]] const record* at(std::size_t i) const noexcept { return at_[i]; }
  [[nodiscard]] bool went_left(std::size_t i) const noexcept { return left_[i]; }
  // The first record of the path that the owner does not hold alone (the
  // depth when there is none).
  [[nodiscard]] std::size_t shared() const noexcept { return shared_; }

  JOINERY_ALWAYS_INLINE void push(const record* r, bool left) noexcept {
    if (shared_ == depth_ && own::sole(r)) ++shared_;
    at_[depth_] = r;
    left_[depth_] = left;
    ++depth_;
  }

  // The records from `shared()` on, copied: each copy over the copy below
  // it on the path and the same subtree off the path as its record. Then
  // `at(i)` is the record that the rebuilding takes apart, the copy where
  // there is one, and every record of the path is the owner's alone. May
  // throw what the storage and the keys' copies throw; the tree is then as
  // it was.
  void copy_shared() {
    Tree copied;
    for (std::size_t i = depth_; i-- > shared_;) {
      const record* r = at_[i];
      if (i + 1 == depth_) {
        copied = make_node_like<Tree>(*r, r->left, r->key, r->right);
      } else if (left_[i]) {
        copied = make_node_like<Tree>(*r, std::move(copied), r->key, r->right);
      } else {
        copied = make_node_like<Tree>(*r, r->left, r->key, std::move(copied));
      }
      at_[i] = copied.get();
    }
    copy_ = std::move(copied);
  }

  // The link from record `i` down the path, once that record is taken
  // apart: below the copies and the records held alone it was taken over
  // already by the record below; the link from the last record held alone
  // to the first shared one holds a reference, given up here.
  void release_link(std::size_t i) noexcept {
    if (i + 1 == shared_ && shared_ < depth_) {
      const Tree link = own::adopt(left_[i] ? at_[i]->left : at_[i]->right);
    }
  }

  // Takes over the tree that the path starts from, as the rebuilding
  // replaces it: the root record is taken apart, or, when it is shared,
  // its reference given up (its copy takes its place).
  void take_root(Tree& root) noexcept {
    if (shared_ == 0 && depth_ != 0) {
      Tree old = std::move(root);
    } else {
      own::forget(root);
    }
  }

  // The copy of the shared records, handed to the rebuilding: its
  // records are taken apart one by one from the bottom.
  void forget_copy() noexcept {
    if (copy_) own::forget(copy_);
  }

 private:
  const record* at_[in_place_room];
  bool left_[in_place_room];
  std::size_t depth_ = 0;
  std::size_t shared_ = 0;
  Tree copy_;
};

// The record `i` of the path, taken apart as the rebuilding takes it: its
// subtree off the path, and its shell.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE std::pair<Tree, shell<Tree>> take_step(owned_descent<Tree>& path,
                                                                           std::size_t i) noexcept {
  using own = ownership<Tree>;
  const auto* r = path.at(i);
  path.release_link(i);
  return {own::adopt(path.went_left(i) ? r->right : r->left), shell<Tree>(r)};
}

// Rebuilds the path from record `i - 1` up to the root over `below`, the
// new subtree where the path left record `i - 1`, and makes it the tree;
// `step(i)` takes record `i` apart.
template <class Tree, class Step>
void rebuild_up(owned_descent<Tree>& path, std::size_t i, Tree below, Tree& root, Step&& step) noexcept {
  while (i-- > 0) {
    auto [other, key] = step(i);
    below = path.went_left(i) ? balanced_node(std::move(below), std::move(key), std::move(other))
                              : balanced_node(std::move(other), std::move(key), std::move(below));
  }
  root = std::move(below);
}

// Whether a tree is low enough for the updates in place.
template <class Tree>
[[nodiscard]] bool fits_in_place(const Tree& t) noexcept {
  return height(t) + 1 < static_cast<std::ptrdiff_t>(in_place_room);
}

// Adds `key` to `root` in place.
template <class Tree, class Given>
[[nodiscard]] in_place_result insert_in_place(Tree& root, Given&& key) {
  using order = detail::order<typename Tree::key_compare>;
  if (!fits_in_place(root)) return in_place_result::declined;
  owned_descent<Tree> path;
  for (const auto* at = root.get(); at != nullptr;) {
    const auto way = order::compare(std::as_const(key), at->key);
    if (way == 0) return in_place_result::unchanged;
    path.push(at, way < 0);
    at = way < 0 ? at->left.get() : at->right.get();
  }
  if (root.size() == Tree::max_size()) raise_length_error("joinery: a tree holds at most 4294967295 keys");
  Tree leaf = make_node<Tree>(Tree(), std::forward<Given>(key), Tree());
  path.copy_shared();
  path.take_root(root);
  path.forget_copy();
  // Below the last record passed, the path ended on an empty subtree.
  rebuild_up(path, path.depth(), std::move(leaf), root, [&path](std::size_t i) { return take_step(path, i); });
  return in_place_result::done;
}

// A subtree off the path that a removal's rotation takes apart, copied
// beforehand where the owner does not hold it (and its inner child, when
// that is lifted) alone: the copy takes its place at level `level`.
template <class Tree>
struct prepared_side {
  std::size_t level;
  Tree copy;
};

// A copy of `s`, which a rotation lifts, that the owner holds alone, and
// whose inner child on side `inward` (when `inner_too`) it holds alone too.
template <class Tree>
[[nodiscard]] Tree owned_copy(const typename Tree::record& s, bool inner_too, side inward) {
  Tree copy = make_node_like<Tree>(s, s.left, s.key, s.right);
  if (!inner_too) return copy;
  const auto& c = *(inward == side::left ? s.left : s.right);
  Tree inner = make_node_like<Tree>(c, c.left, c.key, c.right);
  auto parts = take_owned(std::move(copy));
  (inward == side::left ? parts.left : parts.right) = std::move(inner);
  return make_node<Tree>(std::move(parts.left), std::move(parts.key), std::move(parts.right));
}

// Plans the rebuilding of a removal whose path is `path`, from the heights
// alone, and copies the subtrees off the path that its rotations will take
// apart but that the owner does not hold alone into `prepared`. `below` is
// the height of what takes the place of the path's last record; `from` the
// last level rebuilt. False when the tree is out of the balance that the
// removal in place takes (a tree made out of balance with `node`).
template <class Tree>
[[nodiscard]] bool prepare_removal(const owned_descent<Tree>& path, std::ptrdiff_t below,
                                   small_stack<prepared_side<Tree>>& prepared) {
  using own = ownership<Tree>;
  for (std::size_t i = path.depth() - 1; i-- > 0;) {
    const auto& at = *path.at(i);
    const bool left = path.went_left(i);
    const Tree& other = left ? at.right : at.left;
    const std::ptrdiff_t ho = height(other);
    std::ptrdiff_t made;
    if (ho > below + 2 || below > ho + 1) return false;
    if (ho == below + 2) {
      const side tall = left ? side::right : side::left;
      const Tree& outer = tall == side::left ? other->left : other->right;
      const Tree& inner = tall == side::left ? other->right : other->left;
      const bool twice = lift_for(height(outer), height(inner)) == lift::inner;
      const bool owned = i < path.shared() && own::sole(other.get()) && (!twice || own::sole(inner.get()));
      if (!owned) prepared.push({i, owned_copy<Tree>(*other, twice, opposite(tall))});
      if (!twice) {
        const std::ptrdiff_t low = 1 + std::max(height(inner), below);
        made = 1 + std::max(height(outer), low);
      } else {
        const Tree& near = tall == side::left ? inner->right : inner->left;
        const Tree& far = tall == side::left ? inner->left : inner->right;
        made = 2 + std::max(std::max(height(outer), height(far)), std::max(height(near), below));
      }
    } else {
      made = 1 + std::max(ho, below);
    }
    // From a node that keeps its height up, nothing is out of balance.
    if (made == at.height) return true;
    below = made;
  }
  return true;
}

// Removes `key` from `root` in place.
template <class Tree, class Probe>
[[nodiscard]] in_place_result erase_in_place(Tree& root, const Probe& key) {
  using order = detail::order<typename Tree::key_compare>;
  using record = typename Tree::record;
  if (!fits_in_place(root)) return in_place_result::declined;
  owned_descent<Tree> path;
  const record* at = root.get();
  for (;;) {
    if (at == nullptr) return in_place_result::unchanged;
    const auto way = order::compare(key, at->key);
    if (way == 0) break;
    path.push(at, way < 0);
    at = way < 0 ? at->left.get() : at->right.get();
  }
  // The record of the key goes, replaced by its only child, or, when it has
  // two, by the least record of its right subtree, itself replaced there by
  // its right child. The path ends on the record that goes from its place,
  // turned toward its empty side.
  const std::size_t found = path.depth();
  const bool two = at->left && at->right;
  if (two) {
    path.push(at, false);
    for (at = at->right.get(); at->left; at = at->left.get()) path.push(at, true);
  }
  path.push(at, !at->left);
  small_stack<prepared_side<Tree>> prepared;
  const auto& last = *path.at(path.depth() - 1);
  if (!prepare_removal(path, height(last.left ? last.left : last.right), prepared)) {
    return in_place_result::declined;
  }
  path.copy_shared();

  // Nothing fails from here on.
  path.take_root(root);
  path.forget_copy();
  std::size_t next = 0;  // the next of `prepared`, from the lowest level up
  const auto step = [&](std::size_t i) noexcept {
    auto taken = take_step(path, i);
    if (next < prepared.size() && prepared[next].level == i) taken.first = std::move(prepared[next++].copy);
    return taken;
  };
  std::size_t i = path.depth() - 1;
  auto [below, moved] = step(i);
  while (i-- > found + 1) {
    auto [other, key_here] = step(i);
    below = balanced_node(std::move(below), std::move(key_here), std::move(other));
  }
  if (two) {
    // The record of the key, its left subtree kept under the moved key.
    auto [other, gone] = step(found);
    below = balanced_node(std::move(other), std::move(moved), std::move(below));
  }
  rebuild_up(path, found, std::move(below), root, step);
  return in_place_result::done;
}
}  // namespace joinery::detail
