/// \file
/// Red-black trees as a scheme, `red_black`: every record is red or black,
/// no red record has a red child, and every path from a record down to an
/// empty tree passes the same number of black records, its black height. A
/// record keeps its colour and its black height in the four bytes that an
/// AVL record gives to its height, so it is no larger: 32 bytes for an `int`
/// key, 40 for an `int64_t` one. A tree of n keys is at most 2 log2(n + 1)
/// high. A root may be red.
///
/// The join (`join_red_black`) is the one of Blelloch, Ferizovic and Sun,
/// "Just Join for Parallel Ordered Sets" (2016): between trees of equal
/// black heights, a node, red when both roots are black and black when
/// not; otherwise down the facing spine of the taller tree to the first
/// black record of the lower one's black height, the lower tree hung there
/// under a red node, and on the way back up a red record with a red child
/// below a black one put right by a rotation that turns the lower red one
/// black; a red root with a red child is turned black at the end. The join
/// chooses colours, and passes them to `node`'s factory; `node` itself
/// makes black records. A join costs O(|black_height(left) -
/// black_height(right)| + 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/prefetch.hpp"
#include "../detail/side.hpp"
#include "../node.hpp"

namespace joinery {

namespace detail {

// Trees whose records keep a red-black colour and black height.
template <class Tree>
concept red_black_tree = requires(const typename Tree::record& r) {
  r.red;
  r.black_height;
};

}  // namespace detail

/// The black height of a red-black tree: 0 when empty, else the number of
/// black records on every path from its root down to an empty tree, the
/// root included when it is black. O(1): the root keeps it.
template <class Key, class Compare, class Storage, class Balance>
requires detail::red_black_tree<tree<Key, Compare, Storage, Balance>>
[[nodiscard]] std::ptrdiff_t black_height(const tree<Key, Compare, Storage, Balance>& t) noexcept {
  return t ? static_cast<std::ptrdiff_t>(t->black_height) : 0;
}

/// Whether the root of a red-black tree is red; the empty tree counts as
/// black. O(1).
template <class Key, class Compare, class Storage, class Balance>
requires detail::red_black_tree<tree<Key, Compare, Storage, Balance>>
[[nodiscard]] bool is_red(const tree<Key, Compare, Storage, Balance>& t) noexcept { return t && t->red != 0; }

/// The colours of red-black records, the choice that the red-black join
/// passes to `node`'s factory.
enum class colour : bool {
  black,  ///< Counted in black heights; the colour `node` gives.
  red,    ///< Not counted; a red record has no red child.
};

namespace detail {

// `t` (not empty) made again with its root of colour `c`.
template <class Tree>
[[nodiscard]] Tree recoloured(Tree t, colour c) {
  auto parts = take_apart(std::move(t));
  return make_node<Tree>(std::move(parts.left), std::move(parts.key), std::move(parts.right), c);
}

// Whether `t` has a red root with a red child on side `S`.
template <side S, class Tree>
[[nodiscard]] bool red_on_red(const Tree& t) noexcept {
  return is_red(t) && is_red(child<S>(*t));
}

// The one-sided join, written once for both sides: `tall`, on side `Tall`
// of the key, has the greater black height. The spine is kept in a stack
// rather than in nested calls, and the records of it that the join alone
// holds are taken apart, not copied (handover.hpp).
template <side Tall, class Tree>
[[nodiscard]] Tree join_red_black_one_sided(Tree tall, taken_key<Tree>&& key, Tree low) {
  constexpr side inward = opposite(Tall);
  using record = typename Tree::record;
  const std::ptrdiff_t target = black_height(low);
  // The common case, made without a path: a black root one black level
  // above `low` whose inward child is black (or empty), where the descent
  // stops at once. Below, the same steps for a spine of one record.
  if (!is_red(tall) && black_height(tall) == target + 1) {
    const Tree& stop = child<inward>(*tall);
    if (!is_red(stop) && black_height(stop) <= target) {
      auto root = take_apart(std::move(tall));
      if (is_red(low)) {
        return node_with<Tall>(node_with<Tall>(std::move(part<Tall>(root)), std::move(root.key),
                                               std::move(part<inward>(root)), colour::black),
                               std::move(key), recoloured(std::move(low), colour::black), colour::red);
      }
      return node_with<Tall>(
          std::move(part<Tall>(root)), std::move(root.key),
          node_with<Tall>(std::move(part<inward>(root)), std::move(key), std::move(low), colour::red), colour::black);
    }
  }
  owned_path<Tree> spine(std::move(tall));
  // Down the inward spine to the first black record of `low`'s black
  // height (or, on trees not made by the joins, to the first black one no
  // higher, or to the end).
  for (const record* at = spine.root();
       at != nullptr && (at->red != 0 || static_cast<std::ptrdiff_t>(at->black_height) > target);
       at = child<inward>(*at).get()) {
    // The outer child is read again on the way back up; ask for it now.
    prefetch_record(child<Tall>(*at).get());
    spine.push(at, inward == side::left);
  }
  spine.take_apart();
  // The node at the top of what is built so far is kept as its parts until
  // the level above decides how it is made: a rotation takes it apart at
  // once, and the last one's colour is settled at the end.
  // (The key is held in an optional, made anew at each level, so that keys
  // need no assignment.)
  struct top_parts {
    Tree outer;  // on side `Tall`
    std::optional<taken_key<Tree>> key;
    Tree inner;
    colour c;
  };
  top_parts top{spine.take_below(), std::move(key), std::move(low), colour::red};
  // Back up the spine. Below a black record, a red node with a red child is
  // rotated up, that child turned black: the red moves up a level, and
  // every black height stays as it was.
  while (!spine.empty()) {
    const colour up_colour = spine.next()->red != 0 ? colour::red : colour::black;
    auto up = spine.pop();
    if (up_colour == colour::black && top.c == colour::red && is_red(top.inner)) {
      Tree lowered = node_with<Tall>(std::move(up.other), std::move(up.key), std::move(top.outer), colour::black);
      top.outer = std::move(lowered);
      top.inner = recoloured(std::move(top.inner), colour::black);
    } else {
      Tree made = node_with<Tall>(std::move(top.outer), std::move(*top.key), std::move(top.inner), top.c);
      top.outer = std::move(up.other);
      top.key.emplace(std::move(up.key));
      top.inner = std::move(made);
      top.c = up_colour;
    }
  }
  // A red root over a red child is made black, which raises every path.
  if (top.c == colour::red && is_red(top.inner)) top.c = colour::black;
  return node_with<Tall>(std::move(top.outer), std::move(*top.key), std::move(top.inner), top.c);
}

}  // namespace detail

/// The type of `join_red_black`, the join of red-black trees.
///
/// \headerfile red_black.hpp <joinery/red_black.hpp>
struct join_red_black_fn {
  /// The red-black join: the caller guarantees every key of `left` < `key`
  /// < every key of `right`; the result holds them all, in that order, and
  /// is a red-black tree when both inputs are. Trees of equal black heights
  /// are joined by a node, red when both roots are black; otherwise the
  /// lower tree is hung on the facing spine of the taller under a red node,
  /// and rotations and colours on the way back up restore the rules.
  /// O(|black_height(left) - black_height(right)| + 1); the inputs are
  /// shared but for the spine descended (and the records recoloured),
  /// whose records are taken apart where an input moved in alone holds
  /// them. The key is taken as `node` takes it.
  template <class Key, class Compare, class Storage, class Balance, class Given = Key>
  requires detail::red_black_tree<tree<Key, Compare, Storage, Balance>> &&
      (std::constructible_from<Key, Given> || detail::is_shell_of<Given, tree<Key, Compare, Storage, Balance>>)
          [[nodiscard]] tree<Key, Compare, Storage, Balance>
          operator()(tree<Key, Compare, Storage, Balance> left, Given&& key,
                     tree<Key, Compare, Storage, Balance> right) const {
    using tree_type = tree<Key, Compare, Storage, Balance>;
    using taken = detail::taken_key<tree_type>;
    auto&& kept = detail::join_key<tree_type>(std::forward<Given>(key));
    const std::ptrdiff_t bl = black_height(left);
    const std::ptrdiff_t br = black_height(right);
    if (bl > br) {
      return detail::join_red_black_one_sided<detail::side::left>(std::move(left), static_cast<taken&&>(kept),
                                                                  std::move(right));
    }
    if (br > bl) {
      return detail::join_red_black_one_sided<detail::side::right>(std::move(right), static_cast<taken&&>(kept),
                                                                   std::move(left));
    }
    const colour c = !is_red(left) && !is_red(right) ? colour::red : colour::black;
    return detail::make_node<tree_type>(std::move(left), static_cast<taken&&>(kept), std::move(right), c);
  }
};

/// \cond
template <>
inline constexpr bool detail::takes_shells<join_red_black_fn> = true;
/// \endcond
/// The red-black join (`join_red_black_fn::operator()`).
inline constexpr join_red_black_fn join_red_black{};

/// The red-black scheme: trees of red and black records, joined by
/// `join_red_black`.
///
/// \headerfile red_black.hpp <joinery/red_black.hpp>
struct red_black {
  /// What a red-black record keeps besides its size: its colour and its
  /// black height, in four bytes.
  struct data {
    /// Black records on every path from here down to an empty tree, this
    /// one included when it is black.
    const std::uint32_t black_height : 31;
    /// 1 when the record is red, 0 when it is black.
    const std::uint32_t red : 1;
  };

  /// The data of `node(left, key, right)`: a black record.
  template <class Tree>
  [[nodiscard]] static data make(const Tree& left, const typename Tree::key_type& key, const Tree& right) noexcept {
    return make(left, key, right, colour::black);
  }
  /// The data of a record of colour `c` that the join makes: its black
  /// height is that of its higher subtree (they are equal in a red-black
  /// tree), plus one when it is black. Past 2147483647 (reached only by
  /// trees made out of balance with `node`) it wraps to 0, which `fits`
  /// refuses.
  template <class Tree>
  [[nodiscard]] static data make(const Tree& left, const typename Tree::key_type&, const Tree& right,
                                 colour c) noexcept {
    const std::ptrdiff_t bl = black_height(left);
    const std::ptrdiff_t br = black_height(right);
    const auto below = static_cast<std::uint32_t>(bl > br ? bl : br);
    const std::uint32_t above = below + (c == colour::black ? 1 : 0);
    return {above & 0x7fffffffu, c == colour::red ? 1u : 0u};
  }
  /// Whether a black height is within the 2147483647 that a record keeps.
  [[nodiscard]] static bool fits(const data& d) noexcept { return d.red != 0 || d.black_height != 0; }
  /// The colour a record was made with, which a record made again over the
  /// same subtrees keeps.
  [[nodiscard]] static colour choice(const data& d) noexcept { return d.red != 0 ? colour::red : colour::black; }

  /// The join, `join_red_black`.
  static constexpr join_red_black_fn join{};
};

// Where pointers are 8 bytes: 32 bytes for an int key, 40 for an int64_t one.
static_assert(sizeof(red_black::data) == 4 &&
                  (sizeof(void*) != 8 ||
                   (sizeof(tree<int, std::compare_three_way, pooled, red_black>::record) == 32 &&
                    sizeof(tree<std::int64_t, std::compare_three_way, pooled, red_black>::record) == 40)),
              "a red-black record keeps its colour and black height where an AVL record keeps its height");

}  // namespace joinery
