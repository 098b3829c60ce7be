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
// lower than `in_place_room` (every balanced tree that fits in memory),
// and a removal only a tree in AVL balance along its path; they decline
// the others, which the caller updates another way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/inline.hpp"
#include "../detail/ownership.hpp"
#include "../detail/raise.hpp"
#include "../detail/select.hpp"
#include "../detail/side.hpp"
#include "../detail/small_stack.hpp"
#include "../node.hpp"
#include "../order.hpp"
#include "join.hpp"

namespace joinery::detail {

inline constexpr std::size_t in_place_room = 64;

// Below, the records of the path and those that a rotation moves are held
// by bare pointers, each standing for the one reference to its record,
// which the owner alone holds: taking such a record apart is reading its
// links, whose references are then the caller's, and the factory builds
// each record anew in the storage of one taken apart, with that one's key.

template <class Tree>
using record_of = typename Tree::record;

template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE std::ptrdiff_t height_of(const record_of<Tree>* r) noexcept {
  return r != nullptr ? r->height : 0;
}

// The record made in the storage of `at` (taken apart), with its key,
// over `left` and `right`.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE const record_of<Tree>* remade(const record_of<Tree>* at,
                                                                  const record_of<Tree>* left,
                                                                  const record_of<Tree>* right) noexcept {
  using own = ownership<Tree>;
  Tree made = make_node<Tree>(own::adopt_record(left), shell<Tree>(at), own::adopt_record(right));
  return own::release(made);
}

// remade, with `here` on side `S` and `there` on the other.
template <side S, class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE const record_of<Tree>* remade_with(const record_of<Tree>* at,
                                                                       const record_of<Tree>* here,
                                                                       const record_of<Tree>* there) noexcept {
  if constexpr (S == side::left) {
    return remade<Tree>(at, here, there);
  } else {
    return remade<Tree>(at, there, here);
  }
}

// How a node of a subtree `low` high and one taller by 2, whose children are
// `outer` and `inner` high (the outer one on the far side from `low`), is
// put in balance: lifting the taller one (a single rotation), or its inner
// child (a double one).
enum class lift { taller, inner };

[[nodiscard]] constexpr lift lift_for(std::ptrdiff_t outer, std::ptrdiff_t inner) noexcept {
  return outer >= inner ? lift::taller : lift::inner;
}

// The node of `tall`, on side `Tall`, the key of `at` and `low`, with
// `tall` 2 higher than `low`, put in balance. The updates see to it that
// `tall`, and its inner child when that is lifted, are the owner's alone; a
// record that another tree holds is never taken apart here all the same
// (on a tree made out of balance with `node`, whose nodes may be out of
// balance off the path, the node is then left as it is, or lifted once).
template <side Tall, class Tree>
[[nodiscard]] const record_of<Tree>* lifted(const record_of<Tree>* tall, const record_of<Tree>* at,
                                            const record_of<Tree>* low) noexcept {
  constexpr side inward = opposite(Tall);
  using own = ownership<Tree>;
  if (tall == nullptr || !own::sole(tall)) return remade_with<Tall, Tree>(at, tall, low);
  const record_of<Tree>* outer = child<Tall>(*tall).get();
  const record_of<Tree>* inner = child<inward>(*tall).get();
  if (lift_for(height_of<Tree>(outer), height_of<Tree>(inner)) == lift::taller || inner == nullptr ||
      !own::sole(inner)) {
    return remade_with<Tall, Tree>(tall, outer, remade_with<Tall, Tree>(at, inner, low));
  }
  const record_of<Tree>* far = child<Tall>(*inner).get();
  const record_of<Tree>* near = child<inward>(*inner).get();
  return remade_with<Tall, Tree>(inner, remade_with<Tall, Tree>(tall, outer, far),
                                 remade_with<Tall, Tree>(at, near, low));
}

// The record of `at` made again over `left` and `right`, whose heights
// differ by at most 2, the taller one lifted where they differ by 2.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE const record_of<Tree>* balanced(const record_of<Tree>* at,
                                                                    const record_of<Tree>* left,
                                                                    const record_of<Tree>* right) noexcept {
  const std::ptrdiff_t hl = height_of<Tree>(left);
  const std::ptrdiff_t hr = height_of<Tree>(right);
  if (hl > hr + 1) [[unlikely]] {
    return lifted<side::left, Tree>(left, at, right);
  }
  if (hr > hl + 1) [[unlikely]] {
    return lifted<side::right, Tree>(right, at, left);
  }
  return remade<Tree>(at, left, right);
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
    at_[depth_] = r;
    left_[depth_] = left;
    ++depth_;
  }

  // Walks down from `at` to an empty subtree, to the left where
  // `below(key)` holds (the key sought lies below the record's) and to the
  // right otherwise, pushing each record passed; gives the depth of the
  // last record that the walk passed on its right, whose key is the
  // greatest not above the one sought, or the path's depth when there is
  // none. So one less-than is asked per record, as `std::set` asks it,
  // and the key's equality once at the end. Each child is chosen by a
  // conditional move (the side is as random as the keys), the side hidden
  // from the optimizer, which would otherwise branch on it.
  template <class Below>
  [[nodiscard]] JOINERY_ALWAYS_INLINE std::size_t descend(const record* at, Below&& below) {
    std::size_t depth = depth_;
    std::size_t last_right = in_place_room;
    while (at != nullptr) {
      bool left = below(at->key);
#if defined(__GNUC__)
      asm("" : "+r"(left));
#endif
      // The child off the path is read as the path is rebuilt, and either
      // may be the next step: ask for both now.
      __builtin_prefetch(at->left.get());
      __builtin_prefetch(at->right.get());
      at_[depth] = at;
      left_[depth] = left;
      // last_right = left ? last_right : depth, without a branch.
      const std::size_t keep = std::size_t{0} - static_cast<std::size_t>(left);
      last_right = (last_right & keep) | (depth & ~keep);
      ++depth;
      at = select(left, at->left.get(), at->right.get());
    }
    depth_ = depth;
    return last_right == in_place_room ? depth : last_right;
  }

  // Counts the records at the top of the path that the owner holds alone,
  // once the path is complete.
  void find_shared() noexcept {
    std::size_t i = 0;
    while (i < depth_ && own::sole(at_[i])) ++i;
    shared_ = i;
  }

  // The records from `shared()` on, copied: each copy over the copy below
  // it on the path and the same subtree off the path as its record. Then
  // `at(i)` is the record that the rebuilding takes apart, the copy where
  // there is one, and every record of the path is the owner's alone. May
  // throw what the storage and the keys' copies throw; the tree is then as
  // it was.
  JOINERY_ALWAYS_INLINE void copy_shared() {
    if (shared_ != depth_) copy_path();
  }

 private:
  void copy_path() {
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

 public:
  // Gives up the references that the rebuilding does not take over, as it
  // starts: each record of the path is taken over from the link above it,
  // but for the first shared one, whose copy takes its place; that link (or
  // the tree's own handle, when the root is shared) lets it go.
  void hand_over(Tree& root) noexcept {
    if (shared_ == depth_) {
      own::forget(root);
      return;
    }
    if (shared_ == 0) {
      const Tree old = std::move(root);
    } else {
      own::forget(root);
      const record* above = at_[shared_ - 1];
      const Tree link = own::adopt(left_[shared_ - 1] ? above->left : above->right);
    }
    own::forget(copy_);
  }

 private:
  const record* at_[in_place_room];
  bool left_[in_place_room];
  std::size_t depth_ = 0;
  std::size_t shared_ = 0;
  Tree copy_;
};

// Rebuilds the path from record `i - 1` up to the root over `below`, the
// new subtree where the path left record `i - 1`, which replaces one
// `was_high` high, and makes it the tree; `other(i)` is the subtree off the
// path at record `i`, and each subtree of the path holds `keys_added` keys
// more than it did. From the first level where the new subtree is as high
// as the old one up, no record changes height and none is out of balance:
// each is made again over its subtrees without reading them.
template <class Tree, class Other>
JOINERY_ALWAYS_INLINE void rebuild_up(const owned_descent<Tree>& path, std::size_t i, const record_of<Tree>* below,
                                      std::ptrdiff_t was_high, Tree& root, Other&& other,
                                      std::int64_t keys_added) noexcept {
  using own = ownership<Tree>;
  while (i-- > 0) {
    // Which side the path took is as random as the keys: the two sides are
    // chosen by conditional moves rather than a branch.
    const bool left = path.went_left(i);
    const record_of<Tree>* at = path.at(i);
    const record_of<Tree>* off = other(i);
    if (height_of<Tree>(below) == was_high) {
      Tree made = make_node_resized<Tree>(shell<Tree>(at), own::adopt_record(select(left, below, off)),
                                          own::adopt_record(select(left, off, below)), keys_added);
      below = own::release(made);
      continue;
    }
    was_high = at->height;
    below = balanced<Tree>(at, select(left, below, off), select(left, off, below));
  }
  root = own::adopt_record(below);
}

// The subtree off the path at record `i`, as it is.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE const record_of<Tree>* off_path(const owned_descent<Tree>& path,
                                                                    std::size_t i) noexcept {
  const record_of<Tree>* at = path.at(i);
  return select(path.went_left(i), at->right.get(), at->left.get());
}

// Whether a tree is low enough for the updates in place.
template <class Tree>
[[nodiscard]] bool fits_in_place(const Tree& t) noexcept {
  return height(t) + 1 < static_cast<std::ptrdiff_t>(in_place_room);
}

// Adds `key` to `root` in place.
template <class Tree, class Given>
[[nodiscard]] in_place_result insert_in_place(Tree& root, Given&& key) {
  using order = detail::order<typename Tree::key_order>;
  if (!fits_in_place(root)) return in_place_result::declined;
  owned_descent<Tree> path;
  const std::size_t at_most =
      path.descend(root.get(), [&key](const auto& here) { return order::less(std::as_const(key), here); });
  if (at_most != path.depth() && !order::less(path.at(at_most)->key, std::as_const(key))) {
    return in_place_result::unchanged;
  }
  if (root.size() == Tree::max_size()) raise_length_error("joinery: a tree holds at most 4294967295 keys");
  Tree leaf = make_node<Tree>(Tree(), std::forward<Given>(key), Tree());
  path.find_shared();
  path.copy_shared();
  path.hand_over(root);
  // Below the last record passed, the path ended on an empty subtree.
  rebuild_up(
      path, path.depth(), ownership<Tree>::release(leaf), 0, root, [&path](std::size_t i) { return off_path(path, i); },
      1);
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
  auto parts = take_apart(std::move(copy));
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
  using order = detail::order<typename Tree::key_order>;
  using record = typename Tree::record;
  if (!fits_in_place(root)) return in_place_result::declined;
  owned_descent<Tree> path;
  // The walk passes the record of the key on its right, and goes on down
  // the left spine of its right subtree to the least key above it.
  const std::size_t found = path.descend(root.get(), [&key](const auto& here) { return order::less(key, here); });
  if (found == path.depth() || order::less(path.at(found)->key, key)) return in_place_result::unchanged;
  // The record of the key goes: replaced by its left subtree when it has no
  // right one, else by the record of the least key above it, which the
  // path ends on, itself replaced there by its right subtree. Either way
  // the path ends on a record turned toward an empty side, whose other
  // subtree takes its place.
  const bool two = found + 1 != path.depth();
  path.find_shared();
  small_stack<prepared_side<Tree>> prepared;
  const auto& last = *path.at(path.depth() - 1);
  if (!prepare_removal(path, height(last.left ? last.left : last.right), prepared)) {
    return in_place_result::declined;
  }
  path.copy_shared();

  // Nothing fails from here on.
  path.hand_over(root);
  using own = ownership<Tree>;
  std::size_t next = 0;  // the next of `prepared`, from the lowest level up
  const auto other = [&](std::size_t i) noexcept {
    const record* off = off_path(path, i);
    if (next == prepared.size() || prepared[next].level != i) return off;
    // A copy takes the place of the subtree that another tree holds.
    const Tree given_up = own::adopt_record(off);
    return own::release(prepared[next++].copy);
  };
  // The record that leaves its place gives its only child to it.
  std::size_t i = path.depth() - 1;
  const record* moved = path.at(i);
  const record* below = off_path(path, i);
  std::ptrdiff_t was_high = moved->height;
  while (i-- > found + 1) {
    const record* passed = path.at(i);
    const std::ptrdiff_t high = passed->height;
    below = balanced<Tree>(passed, below, other(i));
    was_high = high;
  }
  if (two) {
    // The record of the key goes; the moved one takes its place, over its
    // left subtree.
    const record* gone = path.at(found);
    const std::ptrdiff_t high = gone->height;
    below = balanced<Tree>(moved, other(found), below);
    was_high = high;
    moved = gone;
  }
  own::dispose(moved);
  rebuild_up(path, found, below, was_high, root, other, -1);
  return in_place_result::done;
}
}  // namespace joinery::detail
