// Insertion and removal with the AVL join, the split's rebuilding fused
// with the join (insertion) or the merge (removal) that follows it.
//
// The plain steps build both halves of the split through join_avl, then
// join them around the new key, or, for a removal, take the greatest key
// out of the lesser half with `remove_max_elt`, which takes apart and
// rebuilds the whole right spine that the split has just built. Here every
// decision is the one join_avl makes, from the same heights, so the trees
// are exactly those of the plain steps, record for record; what changes is
// the work. The joins that descend a single level, the common case, are
// made inline. A removal keeps its lesser half as a draft (spine_draft.hpp)
// whose open spine is the one the merge walks, so those records are made
// once, after it. An insertion builds its halves at once: its final join
// walks about one record of them.
#pragma once

#include <cstddef>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/inline.hpp"
#include "../detail/prefetch.hpp"
#include "../detail/raise.hpp"
#include "../detail/search_path.hpp"
#include "../detail/side.hpp"
#include "../node.hpp"
#include "../split.hpp"
#include "join.hpp"
#include "sided_steps.hpp"
#include "spine_draft.hpp"

namespace joinery::detail {

// join_avl with `here` on side `S` of the key and `there` on the other.
template <side S, class Tree>
[[nodiscard]] Tree join_avl_with(Tree here, taken_key<Tree>&& key, Tree there) {
  if constexpr (S == side::left) {
    return join_avl(std::move(here), std::move(key), std::move(there));
  } else {
    return join_avl(std::move(there), std::move(key), std::move(here));
  }
}

// The way back up a one-sided join: the node of `beside` and `key` over the
// half built so far, with the single rotation that join_avl makes where
// that is out of balance.
template <class Half, class Beside, class Key>
JOINERY_ALWAYS_INLINE void push_balanced(Half& half, Beside&& beside, Key&& key) {
  if (half.height() <= height(beside) + 1) {
    half.push(std::forward<Beside>(beside), std::forward<Key>(key));
  } else {
    half.rotate_top(std::forward<Beside>(beside), std::forward<Key>(key));
  }
}

// The bottom of a one-sided join whose taller tree lies on side `Outer`:
// `bottom` is the record it stopped on, taken apart, and the half is the
// lower tree. As join_avl: node(inner, key, half) beside the bottom's outer
// subtree, directly or through a double rotation.
template <side Outer, class Half, class Tree, class Key>
JOINERY_ALWAYS_INLINE void hang_at_bottom(Half& half, node_parts<Tree>& bottom, Key&& key) {
  constexpr side inward = opposite(Outer);
  Tree& outer = part<Outer>(bottom);
  Tree& inner = part<inward>(bottom);
  const std::ptrdiff_t hi = height(inner);
  const std::ptrdiff_t hd = half.height();
  if (1 + (hi > hd ? hi : hd) <= height(outer) + 1) {
    half.push(std::move(inner), std::forward<Key>(key));
    half.push(std::move(outer), std::move(bottom.key));
  } else if (inner) {
    auto lifted = take_apart(std::move(inner));
    half.push(std::move(part<inward>(lifted)), std::forward<Key>(key));
    half.push(node_with<Outer>(std::move(outer), std::move(bottom.key), std::move(part<Outer>(lifted))),
              std::move(lifted.key));
  } else {
    // Heights made by `node` never lead here; should they, this fails as
    // join_avl would.
    Tree low = half.make();
    half.reset(rotate_lifting<Outer>(node_with<Outer>(std::move(inner), std::forward<Key>(key), std::move(low))));
  }
}

// join_avl of `tall` (on side `Outer`, at least 2 taller than the half)
// when the join descends more than one level. The records passed are taken
// apart on the way down while the join alone holds them, and copied from
// the first one that is shared.
template <side Outer, class Half, class Tree>
[[gnu::noinline]] void hang_below_spine(Half& half, Tree&& tall, taken_key<Tree>&& key) {
  constexpr side inward = opposite(Outer);
  using own = ownership<Tree>;
  using record = typename Tree::record;
  const std::ptrdiff_t low = half.height();
  bounded_stack<spine_node<Tree>> spine;
  // The handle on `at`, while the join alone holds it; from the first
  // shared record on, the handle on that record, which holds the rest.
  Tree held = std::move(tall);
  bool sole = true;
  const record* at = held.get();
  while (height(child<inward>(*at)) > low + 1) {
    prefetch_record(child<inward>(*at).get());
    if (sole && own::sole(at)) {
      if constexpr (keeps_shells<Tree>) {
        spine.emplace(own::adopt(child<Outer>(*at)), shell<Tree>(at));
      } else {
        spine.emplace(Tree(), at->key);
        spine.top().outer = own::adopt(child<Outer>(*at));
      }
      Tree inner = own::adopt(child<inward>(*at));
      own::forget(held);
      if constexpr (!keeps_shells<Tree>) own::dispose(at);
      held = std::move(inner);
      at = held.get();
    } else {
      sole = false;
      spine.emplace(child<Outer>(*at), key_of_shared<Tree>(at));
      at = child<inward>(*at).get();
    }
  }
  node_parts<Tree> bottom =
      sole ? take_apart(std::move(held)) : node_parts<Tree>{at->left, key_of_shared<Tree>(at), at->right};
  hang_at_bottom<Outer>(half, bottom, std::move(key));
  while (!spine.empty()) {
    auto& up = spine.top();
    push_balanced(half, std::move(up.outer), std::move(up.key));
    spine.drop_top();
  }
}

// The half becomes join_avl(other, key, half), `other` on side `Outer`: a
// plain node, or a descent into `other`, inline when it stops at its root.
template <side Outer, class Half, class Tree>
JOINERY_ALWAYS_INLINE void join_beside(Half& half, Tree&& other, taken_key<Tree>&& key) {
  constexpr side inward = opposite(Outer);
  const std::ptrdiff_t ho = height(other);
  const std::ptrdiff_t hd = half.height();
  if (ho > hd + 1) {
    if (height(child<inward>(*other)) <= hd + 1) {
      auto bottom = take_apart(std::move(other));
      hang_at_bottom<Outer>(half, bottom, std::move(key));
    } else {
      hang_below_spine<Outer>(half, std::move(other), std::move(key));
    }
  } else if (hd > ho + 1) {
    // Only for trees made out of balance with `node`.
    Tree made = half.make();
    half.reset(join_avl_with<Outer>(std::move(other), std::move(key), std::move(made)));
  } else {
    half.push(std::move(other), std::move(key));
  }
}

// join_avl(draft, key, low) for a draft on side `Outer` of the key at least
// 2 taller than `low`: down the draft's open spine, then as join_beside.
template <side Outer, class Tree>
[[nodiscard]] Tree hang_into(spine_draft<Outer, Tree>& draft, taken_key<Tree>&& key, Tree low) {
  const std::ptrdiff_t hl = height(low);
  bounded_stack<spine_node<Tree>> spine;
  while (draft.height_below_top() > hl + 1) {
    auto& passed = draft.top();
    spine.emplace(std::move(passed.outer), std::move(passed.key));
    draft.drop_top();
  }
  auto& bottom = draft.top();
  spine_node<Tree> at{std::move(bottom.outer), std::move(bottom.key)};
  draft.drop_top();
  const std::ptrdiff_t hi = draft.height();
  if (1 + (hi > hl ? hi : hl) <= height(at.outer) + 1) {
    Tree inner = draft.make();
    draft.reset(node_with<Outer>(std::move(inner), std::move(key), std::move(low)));
    draft.push(std::move(at.outer), std::move(at.key));
  } else if (!draft.empty()) {
    auto& lifted = draft.top();
    spine_node<Tree> inner_root{std::move(lifted.outer), std::move(lifted.key)};
    draft.drop_top();
    Tree inner = draft.make();
    draft.reset(node_with<Outer>(std::move(inner), std::move(key), std::move(low)));
    draft.push(node_with<Outer>(std::move(at.outer), std::move(at.key), std::move(inner_root.outer)),
               std::move(inner_root.key));
  } else {
    // Heights made by `node` never lead here; should they, this fails as
    // join_avl would.
    draft.reset(rotate_lifting<Outer>(node_with<Outer>(Tree(), std::move(key), std::move(low))));
  }
  while (!spine.empty()) {
    auto& up = spine.top();
    push_balanced(draft, std::move(up.outer), std::move(up.key));
    spine.drop_top();
  }
  return draft.make();
}

// join_avl(half, key, low) for a made half at least 2 taller than `low`:
// the half joined beside `low`, so that a join that stops one level down,
// the common case, is made inline.
template <side Outer, class Tree>
[[nodiscard]] Tree hang_into(made_half<Outer, Tree>& half, taken_key<Tree>&& key, Tree low) {
  made_half<Outer, Tree> joined;
  joined.reset(std::move(low));
  join_beside<Outer>(joined, half.make(), std::move(key));
  return joined.make();
}

// join_avl(lesser, key, greater) of two halves.
template <class Lesser, class Key, class Greater>
[[nodiscard]] auto join_halves(Lesser& lesser, Key&& key, Greater& greater) {
  const std::ptrdiff_t hl = lesser.height();
  const std::ptrdiff_t hg = greater.height();
  if (hl > hg + 1) return hang_into(lesser, std::move(key), greater.make());
  if (hg > hl + 1) return hang_into(greater, std::move(key), lesser.make());
  auto left = lesser.make();
  return make_node<decltype(left)>(std::move(left), std::move(key), greater.make());
}

// The descent of a fused update, its steps kept by half.
template <class Tree>
using split_path = search_path<Tree, sided_steps<Tree, draft_capacity>>;

// The halves of the split that `path` has descended, built into `lesser`
// and `greater` (drafts, or made halves) by the joins that split makes.
template <class Tree, class Lesser, class Greater>
void split_into_halves(split_path<Tree>& path, Lesser& lesser, Greater& greater) {
  path.take_apart();
  if (path.found()) {
    auto [left, right] = path.take_bottom_children();
    lesser.reset(std::move(left));
    greater.reset(std::move(right));
  }
  // The halves take no part in each other's joins: each is built from its
  // own records alone.
  while (!path.lesser_empty()) {
    auto up = path.pop_lesser();
    join_beside<side::left>(lesser, std::move(up.other), std::move(up.key));
  }
  while (!path.greater_empty()) {
    auto up = path.pop_greater();
    join_beside<side::right>(greater, std::move(up.other), std::move(up.key));
  }
}

// The nodes of `from` at and above the i-th, joined one by one over `rest`
// from the lowest up, as remove_max_elt joins them back on its way up.
template <class Tree>
void rejoin_nodes(spine_draft<side::left, Tree>& from, std::size_t i, spine_draft<side::left, Tree>& rest) {
  for (; i < from.nodes(); ++i) {
    auto& up = from.node(i);
    join_beside<side::left>(rest, std::move(up.outer), std::move(up.key));
  }
  from.clear();
}

// remove_max_elt of the lesser draft: `rest` becomes the draft of the
// lesser half without its greatest key, which is returned. The right spine
// is walked to its end, through the draft's nodes and then the base's
// records, and each node passed is joined back over the rest.
template <class Tree>
[[nodiscard]] taken_key<Tree> remove_max_into(spine_draft<side::left, Tree>& lesser,
                                              spine_draft<side::left, Tree>& rest) {
  if (!lesser.base()) {
    // The lowest node holds the greatest key.
    auto& lowest = lesser.node(0);
    taken_key<Tree> max = std::move(lowest.key);
    rest.reset(std::move(lowest.outer));
    rejoin_nodes(lesser, 1, rest);
    return max;
  }
  owned_path<Tree> spine(std::move(lesser.base()));
  descend_to_greatest(spine);
  auto bottom = spine.take_bottom();
  rest.reset(std::move(bottom.left));
  while (!spine.empty()) {
    auto up = spine.pop();
    join_beside<side::left>(rest, std::move(up.other), std::move(up.key));
  }
  rejoin_nodes(lesser, 0, rest);
  return std::move(bottom.key);
}

// The rebuilding of add(key, t) with join_avl, for a key that `path` found
// absent: the split, then join_avl of its halves around the key.
template <class Tree>
[[nodiscard]] Tree split_then_join_avl(split_path<Tree>& path, taken_key<Tree>&& key) {
  made_half<side::left, Tree> lesser;
  made_half<side::right, Tree> greater;
  split_into_halves(path, lesser, greater);
  return join_halves(lesser, std::move(key), greater);
}

// The rebuilding of remove(key, t) with join_avl, for a key that `path`
// found: the split, then the merge of its halves (remove_max_elt of the
// lesser, join_avl of the rest and the greater around its greatest key).
template <class Tree>
[[nodiscard]] Tree split_then_merge_avl(split_path<Tree>& path) {
  spine_draft<side::left, Tree> lesser;
  made_half<side::right, Tree> greater;
  split_into_halves(path, lesser, greater);
  if (lesser.empty()) return greater.make();
  spine_draft<side::left, Tree> rest;
  auto max = remove_max_into(lesser, rest);
  return join_halves(rest, std::move(max), greater);
}

// Whether an update of `t` keeps within the drafts' room: the drafts and
// the spines of its joins never hold more nodes than the result is high,
// at most one more than `t`. Only trees made out of balance with `node`
// are taller; their updates take the plain steps, which give the same
// trees.
template <class Tree>
[[nodiscard]] bool fits_drafts(const Tree& t) noexcept {
  return height(t) + 1 < static_cast<std::ptrdiff_t>(draft_capacity);
}

// add(key, t) with join_avl; a present key is seen in the descent and `t`
// itself returned. A tree handed over is taken over only once all that may
// fail is done, but for the copies of records that it shares.
template <class Tree, class Given>
[[nodiscard]] Tree add_avl(const typename Tree::key_type& key, Given&& t) {
  if (!fits_drafts(t)) return add_to<true>(join_avl, key, std::forward<Given>(t));
  split_path<Tree> path(std::as_const(t), borrowed, key);
  if (path.found()) return Tree(std::forward<Given>(t));
  if (t.size() == Tree::max_size()) raise_length_error("joinery: a tree holds at most 4294967295 keys");
  // Copied, into the record it will have, before the path is taken apart:
  // in a tree out of order (made with `node`), `key` could be one of the
  // keys freed there, and nothing is taken apart should the copy or the
  // storage fail.
  auto inserted = join_key<Tree>(key);
  path.hold(Tree(std::forward<Given>(t)));
  return split_then_join_avl(path, std::move(inserted));
}

// remove(key, t) with join_avl; an absent key is seen in the descent and
// `t` itself returned. A tree handed over is taken over once the key is
// found.
template <class Tree, class Given>
[[nodiscard]] Tree remove_avl(const typename Tree::key_type& key, Given&& t) {
  if (!fits_drafts(t)) return remove_from<true>(join_avl, key, std::forward<Given>(t));
  split_path<Tree> path(std::as_const(t), borrowed, key);
  if (!path.found()) return Tree(std::forward<Given>(t));
  path.hold(Tree(std::forward<Given>(t)));
  return split_then_merge_avl(path);
}

}  // namespace joinery::detail
