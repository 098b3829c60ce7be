/// \file
/// Treaps as a scheme, `treap`: search trees that are also heaps of
/// priorities (Seidel and Aragon, "Randomized search trees", 1996), each
/// record's priority at least those of its children. The priority of a key
/// is a hash of it (of a map's key, not its value), so a set's shape
/// depends only on its keys: the same keys make the same tree, whatever
/// operations made it. Ties are broken by key order, the lesser key above,
/// so the shape is unique even then. A record keeps its priority in the
/// four bytes that an AVL record gives to its height, so it is no larger,
/// and the joins compare priorities without hashing keys again, which
/// costs more even for integer keys, and far more for keys whose hash reads
/// much (strings).
///
/// The join (`join_treap`) is the one of Blelloch, Ferizovic and Sun, "Just
/// Join for Parallel Ordered Sets" (2016): the key goes on top when its
/// priority beats both roots; otherwise the root of higher priority does,
/// and the key is joined into its inner subtree with the other tree, which
/// walks down the facing spines of the two trees in turn. With priorities
/// like random ones, a treap of n keys is O(log n) high in expectation, and
/// every operation keeps the costs of the AVL ones in expectation.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/inline.hpp"
#include "../detail/small_stack.hpp"
#include "../node.hpp"
#include "../order.hpp"

namespace joinery {

namespace detail {

// Trees whose records keep a priority.
template <class Tree>
concept treap_tree = requires(const typename Tree::record& r) {
  { r.priority } -> std::convertible_to<std::uint32_t>;
};

// The finaliser of splitmix64: every bit of the hash moves half of the
// bits of the result, so that neighbouring keys (whose std::hash may be the
// key itself) get unrelated priorities.
[[nodiscard]] constexpr std::uint64_t mixed(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// The hash that a key's priority is mixed from. An integer is its own
// 64-bit value (what std::hash gives where size_t has 64 bits), and a byte
// string its FNV-1a hash, so that their shapes are the same on every
// platform: std::hash differs between standard libraries, and with the
// width of size_t. Any other key has its std::hash.
template <class Hashed>
[[nodiscard]] std::uint64_t key_hash(const Hashed& part) {
  if constexpr (std::is_integral_v<Hashed>) {
    return static_cast<std::uint64_t>(part);
  } else if constexpr (std::is_convertible_v<const Hashed&, std::string_view>) {
    std::uint64_t h = 0xCBF29CE484222325u;
    for (const char c : std::string_view(part)) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return h;
  } else {
    static_assert(
        requires { std::hash<Hashed>{}(part); },
        "joinery: a treap's priorities are hashes of its keys: give the key type a std::hash");
    return static_cast<std::uint64_t>(std::hash<Hashed>{}(part));
  }
}

// The priority of a key of a tree ordered by `Compare`: the high half of
// its mixed hash.
template <class Compare, class Key>
[[nodiscard]] std::uint32_t priority_of(const Key& key) {
  const auto& part = ordered_part<Compare>(key);
  return static_cast<std::uint32_t>(mixed(key_hash<std::remove_cvref_t<decltype(part)>>(part)) >> 32);
}

}  // namespace detail

namespace detail {

// The priority of a key that the join has hashed already, passed to the
// factory so that the record's data is not hashed again; a record made
// again over the same subtrees passes its own.
struct known_priority {
  std::uint32_t value;
};

// The join when the key does not go on top: the root of higher priority
// does, and the join goes on into its inner subtree with the other tree,
// down the right spine of `left` and the left spine of `right` in turn. The
// spines are kept in stacks rather than in nested calls, and the records of
// them that the join alone holds are taken apart, not copied
// (handover.hpp).
template <class Tree>
[[nodiscard]] Tree join_treap_below(Tree left, taken_key<Tree>&& key, Tree right, std::uint32_t priority) {
  using record = typename Tree::record;
  owned_path<Tree> lesser(std::move(left));
  owned_path<Tree> greater(std::move(right));
  // Which spine each step took, from the top down.
  small_stack<bool> from_greater;
  const record* l = lesser.root();
  const record* r = greater.root();
  for (;;) {
    // Of the two roots, the one that ranks higher: by priority, and on a
    // tie the lesser key, which is `l`'s. The key, between them, goes on
    // top when it ranks higher still.
    const bool take_l = l != nullptr && (r == nullptr || l->priority >= r->priority);
    if (take_l ? priority > l->priority : r == nullptr || priority >= r->priority) break;
    from_greater.push(!take_l);
    if (take_l) {
      lesser.push(l, false);
      l = l->right.get();
    } else {
      greater.push(r, true);
      r = r->left.get();
    }
  }
  lesser.take_apart();
  greater.take_apart();
  Tree result = make_node<Tree>(lesser.take_below(), std::move(key), greater.take_below(), known_priority{priority});
  // Back up, each record passed over the result beside its outer child.
  while (!from_greater.empty()) {
    if (from_greater.pop()) {
      const known_priority kept{greater.next()->priority};
      auto up = greater.pop();
      result = make_node<Tree>(std::move(result), std::move(up.key), std::move(up.other), kept);
    } else {
      const known_priority kept{lesser.next()->priority};
      auto up = lesser.pop();
      result = make_node<Tree>(std::move(up.other), std::move(up.key), std::move(result), kept);
    }
  }
  return result;
}

}  // namespace detail

/// The type of `join_treap`, the join of treaps.
///
/// \headerfile treap.hpp <joinery/treap.hpp>
struct join_treap_fn {
  /// The treap join: the caller guarantees every key of `left` < `key` <
  /// every key of `right`; the result holds them all, in that order, and
  /// is in heap order when both inputs are. The key goes on top when its
  /// priority beats both roots; else the root of higher priority does, and
  /// the join goes on into its inner subtree. O(the depth of the facing
  /// spines descended), O(log n) in expectation; the inputs are shared but
  /// for those spines, whose records are taken apart where an input moved
  /// in alone holds them. The key is taken as `node` takes it.
  template <class Key, class Compare, class Storage, class Balance, class Given = Key>
  requires detail::treap_tree<tree<Key, Compare, Storage, Balance>> &&
      (std::constructible_from<Key, Given> || detail::is_shell_of<Given, tree<Key, Compare, Storage, Balance>>)
          [[nodiscard]] JOINERY_ALWAYS_INLINE tree<Key, Compare, Storage, Balance>
          operator()(tree<Key, Compare, Storage, Balance> left, Given&& key,
                     tree<Key, Compare, Storage, Balance> right) const {
    using tree_type = tree<Key, Compare, Storage, Balance>;
    using taken = detail::taken_key<tree_type>;
    auto&& kept = detail::join_key<tree_type>(std::forward<Given>(key));
    const std::uint32_t priority = detail::priority_of<Compare>(detail::key_in(kept));
    // The common case, a key that goes on top, made at once.
    if ((!left || priority > left->priority) && (!right || priority >= right->priority)) {
      return detail::make_node<tree_type>(std::move(left), static_cast<taken&&>(kept), std::move(right),
                                          detail::known_priority{priority});
    }
    return detail::join_treap_below(std::move(left), static_cast<taken&&>(kept), std::move(right), priority);
  }
};

/// \cond
template <>
inline constexpr bool detail::takes_shells<join_treap_fn> = true;
/// \endcond
/// The treap join (`join_treap_fn::operator()`).
inline constexpr join_treap_fn join_treap{};

/// The treap scheme: search trees in heap order of their keys' hashes,
/// joined by `join_treap`.
///
/// \headerfile treap.hpp <joinery/treap.hpp>
struct treap {
  /// What a treap record keeps besides its size: its key's priority.
  struct data {
    const std::uint32_t priority;  ///< The mixed hash of the key, which orders the heap.
  };

  /// The data of `node(left, key, right)`: the key's priority. Throws what
  /// the key's `std::hash` throws.
  template <class Tree>
  [[nodiscard]] static data make(const Tree&, const typename Tree::key_type& key, const Tree&) {
    return {detail::priority_of<typename Tree::key_order>(key)};
  }
  /// The data of a record whose key's priority the join has hashed already.
  template <class Tree>
  [[nodiscard]] static data make(const Tree&, const typename Tree::key_type&, const Tree&,
                                 detail::known_priority p) noexcept {
    return {p.value};
  }
  /// The priority a record keeps, which a record made again over the same
  /// subtrees, with the same key, keeps too.
  [[nodiscard]] static detail::known_priority choice(const data& d) noexcept { return {d.priority}; }

  /// The join, `join_treap`.
  static constexpr join_treap_fn join{};
};

// Where pointers are 8 bytes: 32 bytes for an int key, 40 for an int64_t one.
static_assert(sizeof(void*) != 8 || (sizeof(tree<int, std::compare_three_way, pooled, treap>::record) == 32 &&
                                     sizeof(tree<std::int64_t, std::compare_three_way, pooled, treap>::record) == 40),
              "a treap record keeps its priority where an AVL record keeps its height");

}  // namespace joinery
