// The queries of augmented trees, over the tree of a set or of a map's
// entries (augmented_map.hpp gives them their public names): each is one
// or two descents that read the augmented values stored in the records, so
// a whole subtree is taken in at once; the filter walks only the subtrees
// whose values it keeps. Every walk keeps its path on an explicit stack or
// none, so a tree of any shape (a chain made with `node`) is accepted.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "../detail/prefetch.hpp"
#include "../detail/small_stack.hpp"
#include "../node.hpp"
#include "../order.hpp"
#include "../split.hpp"
#include "augmented.hpp"

namespace joinery::detail {

// An augmentation that is no monoid, which the scheme refuses with its one
// message, stands in for one here so that the queries add no other.
template <class Value>
struct refused_augmentation {
  using value_type = Value;
  template <class... Of>
  static Value of(const Of&...) {
    return Value{};
  }
  static Value combine(const Value& a, const Value&) { return a; }
  static Value identity() { return Value{}; }
};

template <class Tree>
using augmentation_of = std::conditional_t<augmentation_monoid<typename Tree::balance_type::augmentation_type>,
                                           typename Tree::balance_type::augmentation_type,
                                           refused_augmentation<typename Tree::balance_type::value_type>>;
template <class Tree>
using augmented_value_t = typename Tree::balance_type::value_type;

// The augmented value of a tree: its root's, or the identity when empty.
template <class Tree>
[[nodiscard]] augmented_value_t<Tree> augmented_of(const Tree& t) {
  if (!t) return augmentation_of<Tree>{}.identity();
  return t->augmented_value;
}

// The augmented value of a record's element (of none, for an augmentation
// that the scheme refuses for lack of `of`).
template <class Tree>
[[nodiscard]] augmented_value_t<Tree> element_value(const typename Tree::record& r) {
  if constexpr (values_elements<augmentation_of<Tree>, typename Tree::key_type>::value) {
    return value_of_element<augmentation_of<Tree>>(r.key);
  } else {
    return augmentation_of<Tree>{}.identity();
  }
}

// The values of a record's element and of everything on its side `S`:
// its left subtree then itself, or itself then its right subtree.
template <side S, class Tree>
[[nodiscard]] augmented_value_t<Tree> element_with(const typename Tree::record& r) {
  const augmentation_of<Tree> a{};
  if constexpr (S == side::left) {
    if (!r.left) return element_value<Tree>(r);
    return a.combine(r.left->augmented_value, element_value<Tree>(r));
  } else {
    if (!r.right) return element_value<Tree>(r);
    return a.combine(element_value<Tree>(r), r.right->augmented_value);
  }
}

// The combination over the elements below `hi`: down toward `hi`, each
// record below it adding its left subtree and itself, after what came
// before.
template <class Tree, class High>
[[nodiscard]] augmented_value_t<Tree> augmented_below(const typename Tree::record* r, const High& hi) {
  using order = detail::order<typename Tree::key_order>;
  const augmentation_of<Tree> a{};
  augmented_value_t<Tree> acc = a.identity();
  while (r != nullptr) {
    if (order::less(r->key, hi)) {
      // The next record is asked for while the left child's value is read.
      const auto* next = r->right.get();
      prefetch_record(next);
      acc = a.combine(acc, element_with<side::left, Tree>(*r));
      r = next;
    } else {
      r = r->left.get();
    }
  }
  return acc;
}

// The combination over the elements from `lo` on (or above `lo`, when
// `Strict`): down toward `lo`, each record in the range adding itself and
// its right subtree, before what came after.
template <bool Strict, class Tree, class Low>
[[nodiscard]] augmented_value_t<Tree> augmented_from(const typename Tree::record* r, const Low& lo) {
  using order = detail::order<typename Tree::key_order>;
  const augmentation_of<Tree> a{};
  augmented_value_t<Tree> acc = a.identity();
  while (r != nullptr) {
    const bool in = Strict ? order::greater(r->key, lo) : !order::less(r->key, lo);
    if (in) {
      const auto* next = r->left.get();
      prefetch_record(next);
      acc = a.combine(element_with<side::right, Tree>(*r), acc);
      r = next;
    } else {
      r = r->right.get();
    }
  }
  return acc;
}

// The first record whose element lies in [lo, hi): where the two bounds'
// search paths part. Null when none does.
template <class Tree, class Low, class High>
[[nodiscard]] const typename Tree::record* fork_of_range(const Tree& t, const Low& lo, const High& hi) {
  using order = detail::order<typename Tree::key_order>;
  const auto* r = t.get();
  while (r != nullptr) {
    if (order::less(r->key, lo)) {
      r = r->right.get();
    } else if (!order::less(r->key, hi)) {
      r = r->left.get();
    } else {
      break;
    }
  }
  return r;
}

// The combination over the elements in [lo, hi): the record where the two
// bounds part, with what lies from `lo` on in its left subtree before it
// and what lies below `hi` in its right subtree after it. The identity when
// no element is in the range (`hi` not above `lo` included). The two
// descents below the fork are made a step of each in turn, so that the
// memory of one overlaps the other's.
template <class Tree, class Low, class High>
[[nodiscard]] augmented_value_t<Tree> augmented_range(const Tree& t, const Low& lo, const High& hi) {
  using order = detail::order<typename Tree::key_order>;
  using record = typename Tree::record;
  const record* fork = fork_of_range(t, lo, hi);
  const augmentation_of<Tree> a{};
  if (fork == nullptr) return a.identity();
  augmented_value_t<Tree> before = a.identity();  // from `lo` on, left of the fork
  augmented_value_t<Tree> after = a.identity();   // below `hi`, right of the fork
  const record* l = fork->left.get();
  const record* r = fork->right.get();
  while (l != nullptr || r != nullptr) {
    if (l != nullptr) {
      if (!order::less(l->key, lo)) {
        const record* next = l->left.get();
        prefetch_record(next);
        before = a.combine(element_with<side::right, Tree>(*l), before);
        l = next;
      } else {
        l = l->right.get();
      }
    }
    if (r != nullptr) {
      if (order::less(r->key, hi)) {
        const record* next = r->right.get();
        prefetch_record(next);
        after = a.combine(after, element_with<side::left, Tree>(*r));
        r = next;
      } else {
        r = r->left.get();
      }
    }
  }
  return a.combine(a.combine(before, element_value<Tree>(*fork)), after);
}

// Calls `whole(value)` with the augmented value of every subtree that lies
// wholly in [lo, hi) and is not inside another such, and `element(e)` with
// every other element in the range, which lies on the two bounds' search
// paths: O(log n) calls in all, together covering each element of the range
// once, in no particular order.
template <class Tree, class Low, class High, class Whole, class Element>
void visit_range(const Tree& t, const Low& lo, const High& hi, Whole& whole, Element& element) {
  using order = detail::order<typename Tree::key_order>;
  const auto* fork = fork_of_range(t, lo, hi);
  if (fork == nullptr) return;
  element(fork->key);
  for (const auto* r = fork->left.get(); r != nullptr;) {
    if (order::less(r->key, lo)) {
      r = r->right.get();
    } else {
      element(r->key);
      if (r->right) whole(std::as_const(r->right->augmented_value));
      r = r->left.get();
    }
  }
  for (const auto* r = fork->right.get(); r != nullptr;) {
    if (order::less(r->key, hi)) {
      element(r->key);
      if (r->left) whole(std::as_const(r->left->augmented_value));
      r = r->right.get();
    } else {
      r = r->left.get();
    }
  }
}

// The record of the first element at which the combination of the values
// of every element up to it, itself included, satisfies `reached`, which
// holds of the combination from some element on if at all (a sum that
// reaches a bound, over values that are never negative): one descent,
// `combined` holding the combination of everything left of the subtree
// under way. The descent goes through `stop` (container.hpp's
// descend_to_first), which builds an iterator's path.
template <class Tree, class Reached>
struct prefix_reaching {
  Reached& reached;
  augmented_value_t<Tree> combined = augmentation_of<Tree>{}.identity();

  // Whether the first element sought is this record's or lies left of it;
  // if not, the combination takes in its left subtree and itself.
  [[nodiscard]] bool operator()(const typename Tree::record& r) {
    augmented_value_t<Tree> through = augmentation_of<Tree>{}.combine(combined, element_with<side::left, Tree>(r));
    if (reached(std::as_const(through))) return true;
    combined = std::move(through);
    return false;
  }
};

// The elements of `t` whose own augmented values satisfy `keep`, which
// holds of a combination exactly when it holds of one of the values
// combined (a maximum above a bound): a subtree whose augmented value it
// rejects holds no element it keeps and is passed over whole, and one it
// keeps whole comes back as it is. Built as a filter is by the set
// operations, each record kept joined between its filtered subtrees and
// each record dropped leaving them merged, deepest first, on an explicit
// stack. O(k log(n/k + 1)) for k elements kept.
template <class Tree, class Keep>
[[nodiscard]] Tree augmented_filter(Keep& keep, const Tree& t) {
  using record = typename Tree::record;
  const auto& join = join_of<Tree>;
  // A record whose value `keep` holds of: its handle, and its left
  // subtree once that is filtered.
  struct frame {
    const Tree* here;
    Tree left;
    bool left_done;
  };
  small_stack<frame> path;
  const Tree* next = &t;
  for (;;) {
    for (; *next && keep(std::as_const((*next)->augmented_value)); next = &(*next)->left) path.push({next, {}, false});
    Tree done;  // the filter of the subtree just finished: empty, for one passed over
    for (;;) {
      if (path.empty()) return done;
      frame& top = path.top();
      const record& at = **top.here;
      if (!top.left_done) {
        top.left = std::move(done);
        top.left_done = true;
        next = &at.right;
        break;
      }
      const augmented_value_t<Tree> own = element_value<Tree>(at);
      const bool kept = keep(own);
      if (kept && top.left.get() == at.left.get() && done.get() == at.right.get()) {
        done = *top.here;
      } else if (kept) {
        done = join(std::move(top.left), at.key, std::move(done));
      } else {
        done = joinery::merge(join, std::move(top.left), std::move(done));
      }
      (void)path.pop();
    }
  }
}

}  // namespace joinery::detail
