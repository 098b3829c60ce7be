// Union, intersection and difference, written once against any join.
//
// All three recurse the same way: the first tree is split by the root key of
// the second, the lesser halves are combined, then the greater halves, and
// the two results are joined (or merged) around that key. Subtrees that no
// split cuts are shared with the inputs. The result's shape depends on the
// order of the arguments even where the set does not.
//
// The recursion follows the second tree and is run on an explicit stack, so
// its depth never reaches the call stack.
#pragma once

#include <optional>
#include <utility>

#include "tree/node.hpp"
#include "tree/small_stack.hpp"
#include "tree/split.hpp"

namespace joinery::detail {

// The shared recursion. `leaf(t1, t2)` answers the cases that need no split
// (an empty operand) or returns nothing; `combine(lesser, key, found,
// greater)` makes the result of one level from the results of its halves.
template <class Join, class Key, class Compare, class Leaf, class Combine>
[[nodiscard]] tree<Key, Compare> divide(Join& join, const tree<Key, Compare>& first, const tree<Key, Compare>& second,
                                        Leaf leaf, Combine combine) {
  using tree_type = tree<Key, Compare>;
  using record = typename tree_type::record;
  // One level whose lesser half is done or under way.
  struct level {
    const record* pivot = nullptr;  // the root of the second tree's part
    bool found = false;             // whether the first tree held its key
    tree_type greater_first;        // the first tree's part above the key
    tree_type lesser_result;        // set once the lesser halves are combined
    bool lesser_done = false;
  };
  small_stack<level> levels;
  tree_type t1 = first;
  const tree_type* t2 = &second;
  tree_type result;
  for (;;) {
    // Descend through lesser halves until a level needs no split.
    for (;;) {
      if (std::optional<tree_type> answer = leaf(t1, *t2)) {
        result = std::move(*answer);
        // An answer may be `t1` itself; letting go of it here leaves the
        // answer as the only holder, so the joins above may take it apart.
        t1 = tree_type{};
        break;
      }
      const record* pivot = t2->get();
      // Both halves of the second tree are visited next, the lesser one at
      // once: asking for them now overlaps their misses with the split.
      detail::prefetch_record(pivot->left.get());
      detail::prefetch_record(pivot->right.get());
      auto [lesser, found, greater] = split(join, std::move(t1), pivot->key);
      levels.push({pivot, found, std::move(greater), {}, false});
      t1 = std::move(lesser);
      t2 = &pivot->left;
    }
    // Climb while levels have both halves; turn to the first unfinished one.
    for (;;) {
      if (levels.empty()) return result;
      level& top = levels.top();
      if (!top.lesser_done) {
        top.lesser_result = std::move(result);
        top.lesser_done = true;
        t1 = std::move(top.greater_first);
        t2 = &top.pivot->right;
        break;
      }
      level done = levels.pop();
      result = combine(std::move(done.lesser_result), done.pivot->key, done.found, std::move(result));
    }
  }
}

}  // namespace joinery::detail

namespace joinery {

// Keys in either tree; a key in both is the second tree's copy.
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> union_gen(Join&& join, const tree<Key, Compare>& first,
                                           const tree<Key, Compare>& second) {
  using tree_type = tree<Key, Compare>;
  return detail::divide(
      join, first, second,
      [](const tree_type& t1, const tree_type& t2) -> std::optional<tree_type> {
        if (!t1) return t2;
        if (!t2) return t1;
        return std::nullopt;
      },
      [&join](tree_type lesser, const Key& key, bool, tree_type greater) {
        return join(std::move(lesser), key, std::move(greater));
      });
}

// Keys in both trees, as the second tree's copies.
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> inter_gen(Join&& join, const tree<Key, Compare>& first,
                                           const tree<Key, Compare>& second) {
  using tree_type = tree<Key, Compare>;
  return detail::divide(
      join, first, second,
      [](const tree_type& t1, const tree_type& t2) -> std::optional<tree_type> {
        if (!t1 || !t2) return tree_type{};
        return std::nullopt;
      },
      [&join](tree_type lesser, const Key& key, bool found, tree_type greater) {
        if (found) return join(std::move(lesser), key, std::move(greater));
        return merge(join, std::move(lesser), std::move(greater));
      });
}

// Keys of the first tree that are not in the second.
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> diff_gen(Join&& join, const tree<Key, Compare>& first,
                                          const tree<Key, Compare>& second) {
  using tree_type = tree<Key, Compare>;
  return detail::divide(
      join, first, second,
      [](const tree_type& t1, const tree_type& t2) -> std::optional<tree_type> {
        if (!t1) return tree_type{};
        if (!t2) return t1;
        return std::nullopt;
      },
      [&join](tree_type lesser, const Key&, bool, tree_type greater) {
        return merge(join, std::move(lesser), std::move(greater));
      });
}

}  // namespace joinery
