// The balancing schemes that the set and map targets run, the input picking
// one, and what the targets need of each: its trees and maps over a storage
// of their own, its join, and the check of its balance. Adding a scheme is
// one more struct and one more name in `schemes`.
//
// Also the storage the targets give their trees: the records of the
// default pool, counted, with one chosen allocation made to fail.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tree/red_black/red_black.hpp"
#include "tree/treap/treap.hpp"
#include "tree/tree.hpp"
#include "tree/weight_balanced/weight_balanced.hpp"

namespace joinery::fuzzing {

// Records from the default pool, counted; the allocation that
// `allocations_left` reaches 0 at throws std::bad_alloc, once. Each `Tag`
// has counts of its own. One thread only: the set and map targets.
template <class Tag>
struct counted_records {
  static inline std::int64_t live = 0;
  static inline std::int64_t allocations_left = -1;  // -1: none fails

  template <class Record>
  [[nodiscard]] static void* allocate(std::ptrdiff_t height) {
    if (allocations_left == 0) {
      allocations_left = -1;
      throw std::bad_alloc();
    }
    if (allocations_left > 0) --allocations_left;
    void* const p = pooled::allocate<Record>(height);
    ++live;
    return p;
  }
  template <class Record>
  static void deallocate(void* p, std::ptrdiff_t height) noexcept {
    --live;
    pooled::deallocate<Record>(p, height);
  }
};

struct avl {
  static constexpr const char* name = "AVL";
  static constexpr join_avl_fn join{};

  template <class Key, class Storage>
  using set = tree<Key, std::compare_three_way, Storage>;
  template <class Key, class Value, class Storage>
  using map = joinery::map<Key, Value, std::compare_three_way, Storage>;

  // What is wrong with one record, whose subtrees' own records are checked
  // apart: its stored height, and the heights of its subtrees.
  template <class Tree>
  [[nodiscard]] static std::string record_fault(const Tree& t) {
    const std::ptrdiff_t hl = height(t->left);
    const std::ptrdiff_t hr = height(t->right);
    if (t->height != 1 + (hl > hr ? hl : hr)) return "stored height wrong";
    if (hl - hr > 1 || hr - hl > 1) return "out of AVL balance";
    return "";
  }
};

// The schemes other than AVL: their trees and maps, and the balance of one
// record, read from what it and its children keep.
template <class Balance>
struct joined_scheme {
  static constexpr auto join = Balance::join;

  template <class Key, class Storage>
  using set = tree<Key, std::compare_three_way, Storage, Balance>;
  template <class Key, class Value, class Storage>
  using map = joinery::map<Key, Value, std::compare_three_way, Storage, Balance>;
};

// Each subtree weighs (keys + 1) at least 29/100 of the two together.
struct weight_balanced_scheme : joined_scheme<weight_balanced> {
  static constexpr const char* name = "weight-balanced";
  template <class Tree>
  [[nodiscard]] static std::string record_fault(const Tree& t) {
    const std::uint64_t left = t->left.size() + 1;
    const std::uint64_t right = t->right.size() + 1;
    if (100 * left < 29 * (left + right) || 100 * right < 29 * (left + right)) return "weights out of balance";
    return "";
  }
};

// No red record has a red child, both subtrees have the same black height,
// and a record keeps its own: its left subtree's, and one more when black.
struct red_black_scheme : joined_scheme<red_black> {
  static constexpr const char* name = "red-black";
  template <class Tree>
  [[nodiscard]] static std::string record_fault(const Tree& t) {
    const auto black_height = [](const Tree& s) -> std::int64_t { return s ? s->black_height : 0; };
    const auto red = [](const Tree& s) { return s && s->red; };
    if (black_height(t->left) != black_height(t->right)) return "black heights differ";
    if (t->red && (red(t->left) || red(t->right))) return "a red record with a red child";
    if (black_height(t) != black_height(t->left) + (t->red ? 0 : 1)) return "stored black height wrong";
    return "";
  }
};

// Each record keeps its key's priority, above its children's; of equal
// priorities, the lesser key is above.
struct treap_scheme : joined_scheme<treap> {
  static constexpr const char* name = "treap";
  template <class Tree>
  [[nodiscard]] static std::string record_fault(const Tree& t) {
    if (t->priority != detail::priority_of<typename Tree::key_order>(t->key)) return "stored priority is not the key's";
    if (t->left && t->left->priority >= t->priority) return "a left child not below its parent";
    if (t->right && t->right->priority > t->priority) return "a right child above its parent";
    return "";
  }
};

using schemes = std::tuple<avl, weight_balanced_scheme, red_black_scheme, treap_scheme>;

// Calls run.template operator()<Scheme>() for the scheme that `choice` picks.
template <class Run>
void with_scheme(std::size_t choice, Run&& run) {
  constexpr std::size_t n = std::tuple_size_v<schemes>;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((choice % n == I ? (run.template operator()<std::tuple_element_t<I, schemes>>(), 0) : 0), ...);
  }
  (std::make_index_sequence<n>{});
}

// The text of a key or of an entry's key, for messages.
template <class Key>
std::string key_text(const Key& k) {
  if constexpr (requires { k.first; }) {
    return key_text(k.first);
  } else if constexpr (std::is_convertible_v<const Key&, std::string>) {
    return "'" + std::string(k) + "'";
  } else if constexpr (requires { std::to_string(k); }) {
    return std::to_string(k);
  } else if constexpr (requires { std::to_string(k.number()); }) {
    return std::to_string(k.number());
  } else {
    return "(a key)";
  }
}

// Walks every record of `t` in order, without recursion, and returns the
// first fault: keys out of order (by `less` on consecutive keys), a stored
// size wrong, or, where the tree must be balanced, what the scheme finds
// wrong. Empty when sound; `keys` receives the keys in order.
template <class Scheme, class Tree, class Less>
std::string tree_fault(const Tree& t, bool balanced, Less less, std::vector<typename Tree::key_type>& keys) {
  keys.clear();
  std::vector<const Tree*> path;
  for (const Tree* at = &t; at->get() != nullptr || !path.empty();) {
    if (at->get() != nullptr) {
      path.push_back(at);
      at = &(*at)->left;
      continue;
    }
    const Tree& r = *path.back();
    path.pop_back();
    const std::string where = " at key " + key_text(r->key);
    if (!keys.empty() && !less(keys.back(), r->key)) return "keys out of order" + where;
    if (r->size != 1 + r->left.size() + r->right.size()) return "stored size wrong" + where;
    if (balanced) {
      if (std::string f = Scheme::record_fault(r); !f.empty()) return f + where;
    }
    keys.push_back(r->key);
    at = &r->right;
  }
  return "";
}

// The records reachable from the trees given, each counted once: the
// records a storage must have alive, no more and no fewer.
template <class Tree>
class reachable_records {
 public:
  void add(const Tree& t) {
    std::vector<const Tree*> pending{&t};
    while (!pending.empty()) {
      const Tree* at = pending.back();
      pending.pop_back();
      if (at->get() == nullptr || !seen_.insert(at->get()).second) continue;
      pending.push_back(&(*at)->left);
      pending.push_back(&(*at)->right);
    }
  }
  [[nodiscard]] std::size_t count() const noexcept { return seen_.size(); }

 private:
  std::unordered_set<const typename Tree::record*> seen_;
};

}  // namespace joinery::fuzzing
