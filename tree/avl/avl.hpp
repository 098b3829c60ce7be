/// \file
/// AVL balance as a scheme, `avl`, the default of every tree: each record
/// keeps its height, and the heights of a node's two subtrees differ by at
/// most one. This room (avl/) is the only code that knows what AVL balance
/// means: every operation elsewhere is written against an arbitrary join
/// and gets AVL trees by being given `join_avl` (join.hpp), and the fused
/// insertion and removal here (update.hpp) make the very trees that
/// `add_gen` and `remove_gen` make with it.
///
/// A balanced AVL tree of n keys is at most 1.44 log2(n + 2) high. An AVL
/// record costs nothing beyond the others: its height takes the four bytes
/// beside the 32-bit size that alignment leaves, so a record is 32 bytes for
/// an `int` key and 40 for an `int64_t` one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "../detail/inline.hpp"
#include "../node.hpp"
#include "in_place.hpp"
#include "join.hpp"
#include "update.hpp"

namespace joinery {

/// The AVL scheme: trees whose every node has subtrees of heights that
/// differ by at most one, joined by `join_avl`.
///
/// \headerfile avl.hpp <joinery/set.hpp>
struct avl {
  /// What an AVL record keeps besides its size: its height, read by
  /// `height(t)`.
  struct data {
    const std::int32_t height;  ///< Nodes on the longest downward path from here, this one included.
  };

  /// The data of `node(left, key, right)`: one more than the higher of its
  /// subtrees.
  template <class Tree>
  [[nodiscard]] JOINERY_ALWAYS_INLINE static data make(const Tree& left, const typename Tree::key_type&,
                                                       const Tree& right) noexcept {
    const std::ptrdiff_t hl = height(left);
    const std::ptrdiff_t hr = height(right);
    // Past 2147483647 (reached only by trees made out of balance with
    // `node`), the height wraps below zero, and `fits` refuses it.
    return {static_cast<std::int32_t>(1 + (hl > hr ? hl : hr))};
  }
  /// Whether a height is within the 2147483647 that a record keeps.
  [[nodiscard]] static bool fits(const data& d) noexcept { return d.height > 0; }

  /// A record's placement in the storage: its height.
  [[nodiscard]] static std::ptrdiff_t placement(const data& d, std::uint64_t) noexcept { return d.height; }

  /// The height of a tree whose root is a record with `d`: its own, which
  /// `node` computes whatever the shape.
  [[nodiscard]] static std::size_t height_bound(const data& d) noexcept { return static_cast<std::size_t>(d.height); }

  /// The AVL join, `join_avl`.
  static constexpr join_avl_fn join{};

  /// `add_gen(join_avl, key, t)`, fused (update.hpp).
  template <class Tree>
  [[nodiscard]] JOINERY_ALWAYS_INLINE static std::remove_cvref_t<Tree> add(
      const typename std::remove_cvref_t<Tree>::key_type& key, Tree&& t) {
    return detail::add_avl<std::remove_cvref_t<Tree>>(key, std::forward<Tree>(t));
  }
  /// `remove_gen(join_avl, key, t)`, fused (update.hpp).
  template <class Tree>
  [[nodiscard]] JOINERY_ALWAYS_INLINE static std::remove_cvref_t<Tree> remove(
      const typename std::remove_cvref_t<Tree>::key_type& key, Tree&& t) {
    return detail::remove_avl<std::remove_cvref_t<Tree>>(key, std::forward<Tree>(t));
  }

  /// The insertion of a transient set, in place (in_place.hpp): the
  /// textbook AVL insertion.
  template <class Tree, class Given>
  [[nodiscard]] static detail::in_place_result insert_in_place(Tree& t, Given&& key) {
    return detail::insert_in_place(t, std::forward<Given>(key));
  }
  /// The removal of a transient set, in place (in_place.hpp): the textbook
  /// AVL removal, a key with two subtrees replaced by the least key of its
  /// right one.
  template <class Tree, class Probe>
  [[nodiscard]] static detail::in_place_result erase_in_place(Tree& t, const Probe& key) {
    return detail::erase_in_place(t, key);
  }

  /// A node over two halves built alike from ascending keys, their sizes
  /// differing by at most one, has subtrees of heights that differ by at
  /// most one: it is in balance as `node` makes it.
  static constexpr bool balanced_halves = true;

  /// Inserting m keys one by one in ascending order gives a tree that depends
  /// on m alone, S(m), of height bit_width(m): every key goes to the right
  /// end, so each node of the right spine has a perfect tree on its left and
  /// the part still being filled on its right, at least as high as the
  /// perfect one, and the perfect one is the largest that allows:
  ///
  ///     S(0) = empty,  S(2) = node(S(1), k2, empty),
  ///     S(m) = node(the perfect tree of L keys, k, S(m - L - 1)) otherwise,
  ///
  /// with L = 2^j - 1 the largest for which S(m - L - 1) is at least j high.
  /// S(2) is the one exception: its second key is joined beside a single
  /// record, one higher than the empty right part, which the join leaves as
  /// it is. This gives L, the size of the left part.
  [[nodiscard]] static std::size_t ascending_left_size(std::size_t m) noexcept {
    if (m == 2) return 1;
    for (int j = static_cast<int>(std::bit_width(m)); j > 0; --j) {
      const std::size_t perfect = (std::size_t{1} << j) - 1;
      if (perfect <= m - 1 && static_cast<int>(std::bit_width(m - 1 - perfect)) >= j) return perfect;
    }
    return 0;
  }
};

// Where pointers are 8 bytes: 32 bytes for an int key, 40 for an int64_t one.
static_assert(sizeof(void*) != 8 || (sizeof(tree<int>::record) == 32 && sizeof(tree<std::int64_t>::record) == 40),
              "an AVL record keeps its height beside its size, in the room that alignment leaves");

}  // namespace joinery
