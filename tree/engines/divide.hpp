// The recursion that union, intersection and difference share, run on an
// explicit stack so that its depth never reaches the call stack:
//
//   divide(t1, t2) = the answer of leaf(t1, t2)        when it gives one
//                  = combine(divide(l1, l2), k2, found, divide(r1, r2))
//                    where t2 = (l2, k2, r2) and (l1, found, r1) = cut(t1, k2)
//
// with the lesser halves divided before the greater ones, and each level's
// combine made once both are done. `leaf` and `combine` are the rules of
// the operation (rules.hpp). The cut is `split` unless the caller gives
// another that cuts the same way and tells more of what it found (the first
// map's entry, for a union of maps that combines values).
//
// The first tree is taken by value, so that a part of a tree that only the
// caller holds (a half that a parallel caller split off) is taken apart by
// the splits here rather than copied.
#pragma once

#include <utility>

#include "../detail/prefetch.hpp"
#include "../detail/small_stack.hpp"

namespace joinery::detail {

// The cut of the set operations: `split`, which tells whether it found the
// key.
struct split_cut {
  template <class Join, class Tree, class Key>
  [[nodiscard]] auto operator()(Join& join, Tree&& t, const Key& key) const {
    return split(join, std::move(t), key);
  }
};

template <class Cut = split_cut, class Join, class Tree, class Rules>
[[nodiscard]] Tree divide(Join& join, Tree first, const Tree& second, const Rules& rules) {
  using record = typename Tree::record;
  using found_type = decltype(Cut{}(join, std::declval<Tree>(), second->key).found);
  // One level whose lesser half is done or under way.
  struct level {
    const record* pivot = nullptr;  // the root of the second tree's part
    found_type found{};             // what the cut found of its key in the first tree
    Tree greater_first;             // the first tree's part above the key
    Tree lesser_result;             // set once the lesser halves are combined
    bool lesser_done = false;
  };
  small_stack<level> levels;
  Tree t1 = std::move(first);
  const Tree* t2 = &second;
  Tree result;
  for (;;) {
    // Descend through lesser halves until a level needs no split.
    for (;;) {
      if (rules.leaf(t1, *t2, result)) {
        // An answer may be `t1` itself; letting go of it here leaves the
        // answer as the only holder, so the joins above may take it apart.
        t1 = Tree{};
        break;
      }
      const record* pivot = t2->get();
      // Both halves of the second tree are visited next, the lesser one at
      // once: asking for them now overlaps their misses with the split.
      prefetch_record(pivot->left.get());
      prefetch_record(pivot->right.get());
      auto [lesser, found, greater] = Cut{}(join, std::move(t1), pivot->key);
      levels.push({pivot, std::move(found), std::move(greater), {}, false});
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
      result =
          rules.combine(join, std::move(done.lesser_result), done.pivot->key, std::move(done.found), std::move(result));
    }
  }
}

}  // namespace joinery::detail
