// The engines of maps (map.hpp), whose trees hold entries, a key with its
// value: the order of entries by their keys, a descent toward a key, the
// split that hands back the entry it found and the rules of a union that
// combines values, the copy of a path that gives a found entry a new value,
// and the walk that maps every value.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/search_path.hpp"
#include "../detail/small_stack.hpp"
#include "../node.hpp"
#include "../order.hpp"
#include "../split.hpp"
#include "rules.hpp"

namespace joinery::detail {

// Entries ordered by their keys, with the map's `Compare`. Transparent: it
// also orders a key, or anything `Compare` itself orders directly against
// keys, against an entry, so that a look-up makes no entry (and no key, for
// a probe that `Compare` takes as it is). It answers as `Compare` does,
// three-way or less-than, and orders nothing when `Compare` does not order
// the keys, so that a map of keys without an order is refused as a set of
// them is.
template <class Key, class Value, class Compare>
struct by_key {
  using is_transparent = void;
  using entry = std::pair<const Key, Value>;

 private:
  static const Key& key_of(const entry& e) noexcept { return e.first; }
  template <class Probe>
  static const Probe& key_of(const Probe& probe) noexcept {
    return probe;
  }
  template <class T>
  static constexpr bool is_entry = std::is_same_v<T, entry>;

 public:
  // The part of an entry that is ordered (order.hpp): its key.
  static const Key& ordered_part(const entry& e) noexcept { return e.first; }

  // As `Compare` answers: a less-than as a less-than, anything else (a
  // three-way comparison, or the keys' own < under the default) as a
  // three-way order.
  template <class A, class B>
  requires key_order<Compare, Key> &&((is_entry<A> && (is_entry<B> || direct_probe<Compare, B, Key>)) ||
                                      (is_entry<B> && direct_probe<Compare, A, Key>)) [[nodiscard]] auto
  operator()(const A& a, const B& b) const {
    if constexpr (less_than_order<Compare, decltype(key_of(a)), decltype(key_of(b))>) {
      return Compare{}(key_of(a), key_of(b));
    } else {
      return order<Compare>::compare(key_of(a), key_of(b));
    }
  }
};

// The record of a tree.
template <class Tree>
using record_of = typename Tree::record;

// Steers a search path (search_path.hpp) toward the entry of `key`, the
// given key compared first, and leaves `found` on the record that holds it.
template <class Tree, class Probe>
[[nodiscard]] auto toward(const Probe& key, const record_of<Tree>*& found) {
  return [&key, &found](const record_of<Tree>& at) {
    const auto way = order<typename Tree::key_order>::compare(key, at.key);
    if (way == 0) found = &at;
    return way;
  };
}

// A split whose middle part is the found record itself (the empty tree when
// the key was not there), so that its entry can be read after the split.
template <class Tree>
struct found_split {
  Tree left;
  Tree found;
  Tree right;
};

// The cut of a union of maps (divide.hpp): `split`, made by the same
// descent and the same joins, that also holds on to the record it found.
// Held, the record is no longer the path's alone, so the split copies its
// two subtrees out of it instead of taking it apart.
struct finding_cut {
  template <class Join, class Tree, class Key>
  [[nodiscard]] found_split<Tree> operator()(Join& join, Tree&& t, const Key& key) const {
    using order = detail::order<typename Tree::key_order>;
    if (!t) return {};
    // The root is held by the handle given, which the search path takes.
    const auto at_root = order::compare(key, t->key);
    if (at_root == 0) {
      Tree left = t->left;
      Tree right = t->right;
      return {std::move(left), std::move(t), std::move(right)};
    }
    // Below it, by the link of the record above.
    Tree found;
    const record_of<Tree>* above = nullptr;
    bool went_left = false;
    search_path<Tree> path(std::move(t), [&](const record_of<Tree>& at) {
      const auto way = above == nullptr ? at_root : order::compare(key, at.key);
      if (way == 0) found = went_left ? above->left : above->right;
      above = &at;
      went_left = way < 0;
      return way;
    });
    auto [left, was_found, right] = halves(join, path);
    return {std::move(left), std::move(found), std::move(right)};
  }
};

// The rules of a union of maps (with finding_cut): those of a union of
// sets, but that the second map's entry goes around the pivot with its value
// combined by `f` with the first map's when that held the key too.
template <class F>
struct combining_union {
  F& f;

  template <class Tree>
  static bool leaf(const Tree& t1, const Tree& t2, Tree& answer) {
    return union_rules::leaf(t1, t2, answer);
  }
  template <class Join, class Tree, class Entry>
  Tree combine(Join& join, Tree lesser, const Entry& pivot, Tree found, Tree greater) const {
    if (!found) return join(std::move(lesser), pivot, std::move(greater));
    return join(std::move(lesser), Entry(pivot.first, f(found->key.second, pivot.second)), std::move(greater));
  }
};

// The tree of a search path that stopped on a record, that record's entry
// replaced by `entry`: the records of the path are made anew over the same
// subtrees, so the shape is the tree's own. Records that the path alone
// holds are taken apart rather than copied (handover.hpp).
template <class Tree>
[[nodiscard]] Tree replace_found(search_path<Tree>& path, typename Tree::key_type&& entry) {
  path.take_apart();
  using data = typename Tree::balance_type::data;
  // What each record keeps is read before the record is taken apart.
  const data found = *path.bottom();
  auto [left, right] = path.take_bottom_children();
  Tree result = make_node_like<Tree>(found, std::move(left), std::move(entry), std::move(right));
  while (!path.empty()) {
    const data like = *path.next();
    auto up = path.pop();
    if (up.went_left) {
      result = make_node_like<Tree>(like, std::move(result), std::move(up.key), std::move(up.other));
    } else {
      result = make_node_like<Tree>(like, std::move(up.other), std::move(up.key), std::move(result));
    }
  }
  return result;
}

// Values made but not yet placed in a record, last made first out, in
// blocks that never move them: they need no move that cannot throw. A walk
// holds as many as its path is long, a few blocks on any tree.
template <class T>
class value_stack {
  static constexpr std::size_t per_block = 32;
  struct block {
    block* below;
    alignas(T) std::byte slots[per_block * sizeof(T)];
  };

 public:
  value_stack() noexcept = default;
  value_stack(const value_stack&) = delete;
  value_stack& operator=(const value_stack&) = delete;
  ~value_stack() {
    while (top_ != nullptr) pop();
  }

  template <class From>
  void push(From&& value) {
    if (top_ == nullptr || used_ == per_block) {
      block* const fresh = new block;
      fresh->below = top_;
      top_ = fresh;
      used_ = 0;
    }
    try {
      ::new (static_cast<void*>(slot(used_))) T(std::forward<From>(value));
    } catch (...) {
      if (used_ == 0) drop_block();
      throw;
    }
    ++used_;
  }
  [[nodiscard]] T& top() noexcept { return *std::launder(slot(used_ - 1)); }
  void pop() noexcept {
    top().~T();
    if (--used_ == 0) drop_block();
  }

 private:
  T* slot(std::size_t i) noexcept { return reinterpret_cast<T*>(top_->slots + i * sizeof(T)); }
  void drop_block() noexcept {
    block* const below = top_->below;
    delete top_;
    top_ = below;
    used_ = below != nullptr ? per_block : 0;
  }

  block* top_ = nullptr;
  std::size_t used_ = 0;  // values in the top block
};

// The tree of `Out` (entries of the same key type) with the shape of `t`,
// whose entries hold the keys of `t` and `f(value)` for their values. `f`
// is called once per entry, in ascending key order: a record's value is
// made after its left subtree is built and waits, on a stack as deep as the
// tree is high, until its right subtree is too. The walk keeps its path on
// explicit stacks, so a degenerate tree never deepens the call stack. Each
// record is made like the one it copies, so the tree keeps what its scheme
// keeps (a colour) as well as its shape.
template <class Out, class Tree, class F>
[[nodiscard]] Out map_entries(const Tree& t, F& f) {
  using record = record_of<Tree>;
  using entry = typename Out::key_type;
  if (!t) return Out{};
  // A record of the path, with its left subtree once that is built.
  struct frame {
    const record* at;
    Out left;
    bool valued;  // whether its value is made (and its right subtree under way)
  };
  small_stack<frame> path;
  value_stack<typename entry::second_type> values;
  const record* next = t.get();
  for (;;) {
    for (; next != nullptr; next = next->left.get()) path.push({next, Out{}, false});
    Out done;
    // Up while the records passed have both subtrees built; on to the right
    // subtree of the first that has not.
    for (;;) {
      if (path.empty()) return done;
      frame& top = path.top();
      if (!top.valued) {
        top.left = std::move(done);
        values.push(f(top.at->key.second));
        top.valued = true;
        next = top.at->right.get();
        break;
      }
      done = make_node_like<Out>(*top.at, std::move(top.left), entry(top.at->key.first, std::move(values.top())),
                                 std::move(done));
      values.pop();
      (void)path.pop();
    }
  }
}

}  // namespace joinery::detail
