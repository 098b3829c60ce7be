// The generic primitives every update rests on: split, remove_max_elt and
// merge, and the single-key updates add_gen and remove_gen built from them.
//
// Each takes the balancing scheme's join as its first argument and builds
// trees only through it; none reads a height or makes a record itself.
// They follow one search path (or one spine), make one join per record
// passed, deepest first, and share every subtree off that path with the
// input. Paths are kept in a stack, not in nested calls, so unbalanced trees
// of any depth are accepted.
#pragma once

#include <utility>

#include "tree/failure.hpp"
#include "tree/node.hpp"
#include "tree/small_stack.hpp"

namespace joinery {

// The keys below the split key, whether it was present, the keys above it.
template <class Key, class Compare>
struct split_result {
  tree<Key, Compare> left;
  bool found = false;
  tree<Key, Compare> right;
};

// A tree without its greatest key, and that key.
template <class Key, class Compare>
struct max_result {
  tree<Key, Compare> rest;
  Key max;
};

template <class Join, class Key, class Compare>
[[nodiscard]] split_result<Key, Compare> split(Join&& join, const tree<Key, Compare>& t,
                                               const std::type_identity_t<Key>& key) {
  using record = typename tree<Key, Compare>::record;
  struct step {
    const record* at = nullptr;
    bool went_left = false;
  };
  detail::small_stack<step> path;
  split_result<Key, Compare> result;
  // The joins on the way back up walk down the inner spines of the subtrees
  // that the descent leaves behind: the left spine of the latest right
  // subtree left behind, about as far as the descent has gone right since,
  // and the mirror. A cursor on each of these spines moves one record down
  // per level of the descent and asks for the next record and for the child
  // that the join will hang beside it; the record the cursor reads was asked
  // for one level earlier. The walks' cache misses then overlap with the
  // descent's instead of following it one by one.
  const record* left_spine = nullptr;
  const record* right_spine = nullptr;
  for (const record* at = t.get(); at != nullptr;) {
    // One child is the next step of the descent and the other is joined on
    // the way back up: asking for both now overlaps their cache misses with
    // the comparison and with the rest of the descent.
    detail::prefetch_record(at->left.get());
    detail::prefetch_record(at->right.get());
    const auto order = Compare{}(key, at->key);
    if (order == 0) {
      // The record's own subtrees, shared as they are; its key is dropped.
      result.left = at->left;
      result.found = true;
      result.right = at->right;
      break;
    }
    if (left_spine != nullptr) {
      detail::prefetch_record(left_spine->right.get());
      left_spine = left_spine->left.get();
      detail::prefetch_record(left_spine);
    }
    if (right_spine != nullptr) {
      detail::prefetch_record(right_spine->left.get());
      right_spine = right_spine->right.get();
      detail::prefetch_record(right_spine);
    }
    const bool went_left = order < 0;
    path.push({at, went_left});
    if (went_left) {
      left_spine = at->right.get();
      at = at->left.get();
    } else {
      right_spine = at->left.get();
      at = at->right.get();
    }
  }
  while (!path.empty()) {
    const step up = path.pop();
    if (up.went_left) {
      result.right = join(std::move(result.right), up.at->key, up.at->right);
    } else {
      result.left = join(up.at->left, up.at->key, std::move(result.left));
    }
  }
  return result;
}

template <class Join, class Key, class Compare>
[[nodiscard]] max_result<Key, Compare> remove_max_elt(Join&& join, const tree<Key, Compare>& t) {
  using record = typename tree<Key, Compare>::record;
  if (!t) throw Failure("arbre vide");
  detail::small_stack<const record*> spine;
  const record* at = t.get();
  while (at->right) {
    spine.push(at);
    at = at->right.get();
  }
  tree<Key, Compare> rest = at->left;
  while (!spine.empty()) {
    const record* up = spine.pop();
    rest = join(up->left, up->key, std::move(rest));
  }
  return {std::move(rest), at->key};
}

// Every key of `left` must be below every key of `right`. An empty `left`
// gives `right` itself; otherwise the greatest key of `left` is taken out
// and joined back between the two (even when `right` is empty).
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> merge(Join&& join, tree<Key, Compare> left, tree<Key, Compare> right) {
  if (!left) return right;
  auto [rest, max] = remove_max_elt(join, left);
  return join(std::move(rest), std::move(max), std::move(right));
}

// A present key gives back the very tree given.
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> add_gen(Join&& join, const std::type_identity_t<Key>& key,
                                         const tree<Key, Compare>& t) {
  auto [left, found, right] = split(join, t, key);
  if (found) return t;
  return join(std::move(left), key, std::move(right));
}

// An absent key gives back the very tree given.
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> remove_gen(Join&& join, const std::type_identity_t<Key>& key,
                                            const tree<Key, Compare>& t) {
  auto [left, found, right] = split(join, t, key);
  if (!found) return t;
  return merge(join, std::move(left), std::move(right));
}

}  // namespace joinery
