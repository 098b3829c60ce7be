// AVL balance: the rotations and the AVL join. This is the only code that
// knows what balance means; every update in the other headers is written
// against an arbitrary join and gets AVL trees by being given `join_avl`.
//
// A join rebuilds only the records along the spine it descends (plus those
// of its rotations there) and shares everything else, so its cost grows
// with the height difference of its inputs, not with their sizes. None of
// these functions compares keys: they trust the caller's order.
#pragma once

#include "tree/failure.hpp"
#include "tree/node.hpp"
#include "tree/owned_path.hpp"

namespace joinery {

// (l, k, (rl, rk, rr)) becomes ((l, k, rl), rk, rr).
template <class Key, class Compare>
[[nodiscard]] tree<Key, Compare> rotate_left(const tree<Key, Compare>& t) {
  if (!t || !t->right) throw Failure("rotate_left");
  const auto& r = t->right;
  return node(node(t->left, t->key, r->left), r->key, r->right);
}

// ((ll, lk, lr), k, r) becomes (ll, lk, (lr, k, r)).
template <class Key, class Compare>
[[nodiscard]] tree<Key, Compare> rotate_right(const tree<Key, Compare>& t) {
  if (!t || !t->left) throw Failure("rotate_right");
  const auto& l = t->left;
  return node(l->left, l->key, node(l->right, t->key, t->right));
}

// Join for a left tree at least 2 taller than the right one: walks down the
// right spine of `left` to the first subtree at most one taller than
// `right`, hangs `right` there under `key`, and repairs balance on the way
// back up. The spine is kept in a stack rather than in nested calls; the
// records of it that the join alone holds are taken apart, not copied
// (tree/owned_path.hpp).
template <class Key, class Compare>
[[nodiscard]] tree<Key, Compare> join_avl_right(tree<Key, Compare> left, std::type_identity_t<Key> key,
                                                tree<Key, Compare> right) {
  using record = typename tree<Key, Compare>::record;
  detail::owned_path<Key, Compare> spine(std::move(left));
  const record* at = spine.root();
  for (;;) {
    if (at == nullptr) throw Failure("impossible");
    // The left child is read again on the way back up; ask for it now.
    detail::prefetch_record(at->left.get());
    if (height(at->right) <= height(right) + 1) break;
    spine.push(at, false);
    at = at->right.get();
  }
  spine.stop(at);
  spine.take_apart();
  // The rotations below are made in one step, each as the node it would
  // give, so that no record is built only to be taken apart at once; the
  // shapes are those of the rotations themselves.
  auto [low, low_key, inner] = spine.take_bottom();
  tree<Key, Compare> result;
  const std::ptrdiff_t joined_height = 1 + std::max(height(inner), height(right));
  if (joined_height <= height(low) + 1) {
    result = node(std::move(low), std::move(low_key), node(std::move(inner), std::move(key), std::move(right)));
  } else if (inner) {
    // rotate_left(node(low, low_key, rotate_right(node(inner, key, right))))
    auto [inner_left, inner_key, inner_right] = detail::take_apart(std::move(inner));
    result = node(node(std::move(low), std::move(low_key), std::move(inner_left)), std::move(inner_key),
                  node(std::move(inner_right), std::move(key), std::move(right)));
  } else {
    // Heights made by `node` never lead here; should they, this fails as
    // the right rotation would.
    result = rotate_right(node(std::move(inner), std::move(key), std::move(right)));
  }
  while (!spine.empty()) {
    auto up = spine.pop();
    tree<Key, Compare>& beside = up.other;
    if (height(result) <= height(beside) + 1) {
      result = node(std::move(beside), std::move(up.key), std::move(result));
    } else {
      // rotate_left(node(beside, up.key, result))
      auto [result_left, result_key, result_right] = detail::take_apart(std::move(result));
      result = node(node(std::move(beside), std::move(up.key), std::move(result_left)), std::move(result_key),
                    std::move(result_right));
    }
  }
  return result;
}

// The mirror of join_avl_right, for a right tree at least 2 taller.
template <class Key, class Compare>
[[nodiscard]] tree<Key, Compare> join_avl_left(tree<Key, Compare> left, std::type_identity_t<Key> key,
                                               tree<Key, Compare> right) {
  using record = typename tree<Key, Compare>::record;
  detail::owned_path<Key, Compare> spine(std::move(right));
  const record* at = spine.root();
  for (;;) {
    if (at == nullptr) throw Failure("impossible");
    detail::prefetch_record(at->right.get());
    if (height(at->left) <= height(left) + 1) break;
    spine.push(at, true);
    at = at->left.get();
  }
  spine.stop(at);
  spine.take_apart();
  auto [inner, high_key, high] = spine.take_bottom();
  tree<Key, Compare> result;
  const std::ptrdiff_t joined_height = 1 + std::max(height(left), height(inner));
  if (joined_height <= height(high) + 1) {
    result = node(node(std::move(left), std::move(key), std::move(inner)), std::move(high_key), std::move(high));
  } else if (inner) {
    // rotate_right(node(rotate_left(node(left, key, inner)), high_key, high))
    auto [inner_left, inner_key, inner_right] = detail::take_apart(std::move(inner));
    result = node(node(std::move(left), std::move(key), std::move(inner_left)), std::move(inner_key),
                  node(std::move(inner_right), std::move(high_key), std::move(high)));
  } else {
    // As above: unreachable, and failing as the left rotation would.
    result = rotate_left(node(std::move(left), std::move(key), std::move(inner)));
  }
  while (!spine.empty()) {
    auto up = spine.pop();
    tree<Key, Compare>& beside = up.other;
    if (height(result) <= height(beside) + 1) {
      result = node(std::move(result), std::move(up.key), std::move(beside));
    } else {
      // rotate_right(node(result, up.key, beside))
      auto [result_left, result_key, result_right] = detail::take_apart(std::move(result));
      result = node(std::move(result_left), std::move(result_key),
                    node(std::move(result_right), std::move(up.key), std::move(beside)));
    }
  }
  return result;
}

// The AVL join: every key of `left` < `key` < every key of `right`; the
// result holds them all, in that order, and is balanced when both inputs
// are. Heights that differ by at most 1 are joined by a plain node.
// A function object, so that it can be handed to the generic operations:
// add_gen(join_avl, k, t).
struct join_avl_fn {
  template <class Key, class Compare>
  [[nodiscard]] JOINERY_ALWAYS_INLINE tree<Key, Compare> operator()(tree<Key, Compare> left,
                                                                    std::type_identity_t<Key> key,
                                                                    tree<Key, Compare> right) const {
    if (height(left) > height(right) + 1) return join_avl_right(std::move(left), std::move(key), std::move(right));
    if (height(right) > height(left) + 1) return join_avl_left(std::move(left), std::move(key), std::move(right));
    return node(std::move(left), std::move(key), std::move(right));
  }
};
inline constexpr join_avl_fn join_avl{};

}  // namespace joinery
