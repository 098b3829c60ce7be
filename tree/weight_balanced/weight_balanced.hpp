/// \file
/// Weight-balanced trees as a scheme, `weight_balanced`: the trees of
/// bounded balance of Nievergelt and Reingold (1973), kept by the sizes that
/// every record stores already, so that a record keeps nothing more. The
/// weight of a subtree of n keys is n + 1; at every node each subtree weighs
/// at least α of the two together, with α = 0.29 (29/100).
///
/// The join (`join_weight_balanced`) is the one of Blelloch, Ferizovic and
/// Sun, "Just Join for Parallel Ordered Sets" (2016): down the facing spine
/// of the heavier tree to the first subtree whose weight balances the
/// lighter one, the lighter hung there under the key, and on the way back up
/// each node whose new child has grown too heavy put right by a single
/// rotation, or a double one where the single would leave the inner part
/// out of balance. They prove that these rotations restore the bound at
/// every level for any α ≤ 1 - 1/√2 ≈ 0.2929, as Blum and Mehlhorn (1980)
/// had for single insertions (which also need α > 2/11). α = 0.29 is the
/// largest two-digit value within that bound: the closer α is to it, the
/// better balanced the trees, at most log(n + 1) / log(1 / 0.71), about
/// 2.02 log2(n + 1), high. The tests check the bound after every result.
///
/// A join costs O(log(w / w') + 1) for weights w >= w' of its inputs, so
/// every operation keeps the costs of the AVL ones. The weights are
/// compared in 64-bit integers, exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/inline.hpp"
#include "../detail/prefetch.hpp"
#include "../detail/side.hpp"
#include "../node.hpp"

namespace joinery {

namespace detail {

// The weight of a subtree of `size` keys.
[[nodiscard]] constexpr std::uint64_t weight(std::uint64_t size) noexcept { return size + 1; }

// Whether subtrees of weights a and b are in balance as siblings:
// α <= a / (a + b) <= 1 - α, with α = 29/100.
[[nodiscard]] constexpr bool weights_balance(std::uint64_t a, std::uint64_t b) noexcept {
  return 29 * a <= 71 * b && 29 * b <= 71 * a;
}

// Whether a subtree of weight a is too heavy to be the sibling of one of
// weight b: b / (a + b) < α.
[[nodiscard]] constexpr bool too_heavy(std::uint64_t a, std::uint64_t b) noexcept { return 29 * a > 71 * b; }

// The node with `outer` on side `Outer` of the key and `inner`, which has
// just been rebuilt and may have grown too heavy, on the other: as it is
// when the two balance, else with `inner` lifted by a single rotation, or by
// a double one where the single would leave `outer` and the near part of
// `inner` out of balance.
template <side Outer, class Tree>
[[nodiscard]] Tree node_rebalanced(Tree outer, taken_key<Tree>&& key, Tree inner) {
  constexpr side inward = opposite(Outer);
  const std::uint64_t wo = weight(outer.size());
  if (weights_balance(wo, weight(inner.size()))) {
    return node_with<Outer>(std::move(outer), std::move(key), std::move(inner));
  }
  auto lifted = take_apart(std::move(inner));
  Tree& near = part<Outer>(lifted);
  Tree& far = part<inward>(lifted);
  const std::uint64_t wn = weight(near.size());
  if (!near || (weights_balance(wo, wn) && weights_balance(wo + wn, weight(far.size())))) {
    return node_with<Outer>(node_with<Outer>(std::move(outer), std::move(key), std::move(near)), std::move(lifted.key),
                            std::move(far));
  }
  auto middle = take_apart(std::move(near));
  return node_with<Outer>(node_with<Outer>(std::move(outer), std::move(key), std::move(part<Outer>(middle))),
                          std::move(middle.key),
                          node_with<Outer>(std::move(part<inward>(middle)), std::move(lifted.key), std::move(far)));
}

// The one-sided join, written once for both sides: `heavy`, on side
// `Heavy` of the key, is too heavy to be the sibling of `light`. The spine
// is kept in a stack rather than in nested calls, and the records of it that
// the join alone holds are taken apart, not copied (handover.hpp).
template <side Heavy, class Tree>
[[nodiscard]] Tree join_weight_balanced_one_sided(Tree heavy, taken_key<Tree>&& key, Tree light) {
  constexpr side inward = opposite(Heavy);
  using record = typename Tree::record;
  const std::uint64_t wl = weight(light.size());
  owned_path<Tree> spine(std::move(heavy));
  // Down the inward spine to the first subtree that balances `light`; on a
  // tree in balance no subtree on the way is too light for it.
  for (const record* at = spine.root(); at != nullptr && !weights_balance(weight(at->size), wl);
       at = child<inward>(*at).get()) {
    // The outer child is read again on the way back up; ask for it now.
    prefetch_record(child<Heavy>(*at).get());
    spine.push(at, inward == side::left);
  }
  spine.take_apart();
  Tree result = node_with<Heavy>(spine.take_below(), std::move(key), std::move(light));
  // Back up the spine, each record passed put over the result beside its
  // outer child, rebalanced where the result has grown too heavy.
  while (!spine.empty()) {
    auto up = spine.pop();
    result = node_rebalanced<Heavy>(std::move(up.other), std::move(up.key), std::move(result));
  }
  return result;
}

}  // namespace detail

/// The type of `join_weight_balanced`, the join of weight-balanced trees.
///
/// \headerfile weight_balanced.hpp <joinery/weight_balanced.hpp>
struct join_weight_balanced_fn {
  /// The weight-balanced join: the caller guarantees every key of `left` <
  /// `key` < every key of `right`; the result holds them all, in that order,
  /// and is in balance when both inputs are. Trees whose weights balance are
  /// joined by a plain `node(left, key, right)`; otherwise the lighter is
  /// hung on the facing spine of the heavier and rotations on the way back
  /// up restore the balance. O(log(w / w') + 1) for weights w >= w' of the
  /// inputs; the inputs are shared but for the spine descended, whose
  /// records are taken apart where an input moved in alone holds them. The
  /// key is taken as `node` takes it.
  template <class Key, class Compare, class Storage, class Balance, class Given = Key>
  requires std::constructible_from<Key, Given> || detail::is_shell_of<Given, tree<Key, Compare, Storage, Balance>>
  [[nodiscard]] tree<Key, Compare, Storage, Balance> operator()(tree<Key, Compare, Storage, Balance> left, Given&& key,
                                                                tree<Key, Compare, Storage, Balance> right) const {
    using tree_type = tree<Key, Compare, Storage, Balance>;
    using taken = detail::taken_key<tree_type>;
    auto&& kept = detail::join_key<tree_type>(std::forward<Given>(key));
    const std::uint64_t wl = detail::weight(left.size());
    const std::uint64_t wr = detail::weight(right.size());
    if (detail::too_heavy(wl, wr)) {
      return detail::join_weight_balanced_one_sided<detail::side::left>(std::move(left), static_cast<taken&&>(kept),
                                                                        std::move(right));
    }
    if (detail::too_heavy(wr, wl)) {
      return detail::join_weight_balanced_one_sided<detail::side::right>(std::move(right), static_cast<taken&&>(kept),
                                                                         std::move(left));
    }
    return detail::make_node<tree_type>(std::move(left), static_cast<taken&&>(kept), std::move(right));
  }
};

/// \cond
template <>
inline constexpr bool detail::takes_shells<join_weight_balanced_fn> = true;
/// \endcond
/// The weight-balanced join (`join_weight_balanced_fn::operator()`).
inline constexpr join_weight_balanced_fn join_weight_balanced{};

/// The weight-balanced scheme: trees whose every subtree weighs at least
/// 0.29 of its node's two subtrees together, joined by
/// `join_weight_balanced`. Its records keep nothing but their size.
///
/// \headerfile weight_balanced.hpp <joinery/weight_balanced.hpp>
struct weight_balanced {
  /// Nothing: a record's size is all that the balance needs.
  struct data {};

  /// The data of `node(left, key, right)`: nothing to compute.
  template <class Tree>
  [[nodiscard]] static data make(const Tree&, const typename Tree::key_type&, const Tree&) noexcept {
    return {};
  }

  /// The join, `join_weight_balanced`.
  static constexpr join_weight_balanced_fn join{};

  /// A node over two halves built alike from ascending keys, their sizes
  /// differing by at most one, is in balance for any α below 1/3.
  static constexpr bool balanced_halves = true;
};

// Where pointers are 8 bytes: 32 bytes for an int key, 40 for an int64_t one.
static_assert(sizeof(void*) != 8 ||
                  (sizeof(tree<int, std::compare_three_way, pooled, weight_balanced>::record) == 32 &&
                   sizeof(tree<std::int64_t, std::compare_three_way, pooled, weight_balanced>::record) == 40),
              "a weight-balanced record is an AVL record's size");

}  // namespace joinery
