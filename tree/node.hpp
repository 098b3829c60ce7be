/// \file
/// The tree handle, `joinery::tree`, its node record, and `node`, the one
/// factory of records.
///
/// A `tree` is either empty or a shared reference to one immutable record
/// (what its balancing scheme keeps, such as an AVL height, then size, left,
/// key, right). Copying a tree copies one pointer and bumps an intrusive
/// atomic count; records are never copied and never change, so any number of
/// trees, on any number of threads, may share them without locks. Only
/// `node` builds records, and it alone computes what they keep.
///
/// Releasing the last handle of a tree frees every record that becomes
/// unreachable with a loop, not a recursion, so a tree of any shape (a chain
/// of a million records made with `node` included) is released without
/// growing the stack and without allocating.
///
/// Keys are ordered by `Compare` (order.hpp). Records live where the storage
/// policy `Storage` puts them (storage.hpp): by default in a pool of blocks
/// of their exact size, 32 bytes for an `int` key and 40 for an `int64_t`
/// one. The balancing scheme `Balance` (scheme.hpp) says what a record keeps
/// besides its size and how trees are joined: AVL (avl/avl.hpp) by default.
/// A tree holds at most 4294967295 keys; `node` throws `std::length_error`
/// rather than pass that limit, or one of its scheme's (an AVL height,
/// reached only by trees made out of balance with `node`, is at most
/// 2147483647).
///
/// The handle is also a C++ container (its members, and those of its base,
/// `ordered_container`): a const, bidirectional range of its keys in
/// ascending order, with its size, the look-ups of `std::set`, positions,
/// and updates that return new trees. They are defined in container.hpp:
/// include `<joinery/set.hpp>` or `<joinery/tree.hpp>`, not this header.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "detail/inline.hpp"
#include "detail/ownership.hpp"
#include "detail/prefetch.hpp"
#include "detail/raise.hpp"
#include "detail/refcount.hpp"
#include "detail/release.hpp"
#include "detail/shell.hpp"
#include "detail/side.hpp"
#include "order.hpp"
#include "ordered_container.hpp"
#include "scheme.hpp"
#include "storage.hpp"

namespace joinery {

struct avl;  // the default balancing scheme: avl/avl.hpp

template <class Key, class Compare = std::compare_three_way, class Storage = pooled, class Balance = avl>
class tree;

template <class Key, class Compare, class Storage, class Balance, class Given = Key>
requires std::constructible_from<Key, Given>
[[nodiscard]] tree<Key, Compare, Storage, Balance> node(tree<Key, Compare, Storage, Balance> left, Given&& key,
                                                        tree<Key, Compare, Storage, Balance> right);

namespace detail {
template <class Tree, class Left, class Key, class Right, class... Choice>
[[nodiscard]] Tree make_node(Left&& left, Key&& key, Right&& right, const Choice&... choice);
template <class Tree, class Left, class Right>
[[nodiscard]] Tree make_node_resized(shell<Tree>&& key, Left&& left, Right&& right, std::int64_t keys_added) noexcept;
}  // namespace detail

/// A persistent ordered set: an immutable value holding the keys of a
/// balanced binary search tree, or of any tree made with `node`.
///
/// A tree is a handle on one shared, immutable root record (`record`), or
/// is empty. Copying and moving trees are O(1) and never throw: they copy
/// one pointer and adjust one atomic count, and the copies share every
/// record. No operation changes a record, so trees may be read, copied and
/// dropped on any number of threads at once without locks; one tree
/// *object* is, like any value, not to be assigned on one thread while
/// another uses it.
///
/// The members make it a C++ container of its keys, in the manner of a
/// `std::set` that never changes (`ordered_container`, its base, which it
/// shares with maps: iteration, size, look-ups, positions, the updates by
/// position and by range), with the updates by key, which return a new tree
/// and leave this one as it was. The same operations, and the set algebra,
/// are also free functions (`add`, `remove`, `mem`, `union_`, ...) and
/// operators (`a | b`, `a & b`, `a - b`, `a ^ b`). Costs are given for
/// balanced trees, as every operation but `node` makes them; on a tree made
/// out of balance with `node`, O(log n) becomes O(height).
///
/// \tparam Key the keys. The updates copy the keys of the records they make
///   anew, so they need copyable keys.
/// \tparam Compare how keys are ordered (order.hpp): a three-way comparison
///   (`std::compare_three_way`, the default) or a less-than
///   (`std::less<>`). It is default-constructed where it is used, so it
///   carries no state. Keys that compare equivalent are the same element.
///   A key type with no order is refused with one message where a tree of
///   it is made or used (the type itself may still be named, and asked
///   about: `std::three_way_comparable<set<K>>` is false).
/// \tparam Storage where records live (storage.hpp): `pooled`, the default,
///   or `new_delete`. Trees of different policies are different types and
///   never share records.
/// \tparam Balance the balancing scheme (scheme.hpp): `avl`, the default,
///   `weight_balanced`, `red_black` or `treap` (each in a header of its own,
///   `<joinery/red_black.hpp>` and so on). It says what each record keeps
///   besides its size and how the updates join trees; the costs below hold
///   for every scheme (for `treap`, in expectation). Trees of different
///   schemes are different types and never share records.
///
/// \headerfile node.hpp <joinery/set.hpp>
template <class Key, class Compare, class Storage, class Balance>
class tree : public ordered_container<tree<Key, Compare, Storage, Balance>, tree<Key, Compare, Storage, Balance>, Key,
                                      Compare, Key> {
  static_assert(balancing_scheme<Balance>,
                "joinery: the fourth argument of a tree is its balancing scheme, such as joinery::avl: a type giving "
                "its records' `data`, the `make(left, key, right)` that computes it, and its `join(left, key, right)`");
  using container = ordered_container<tree, tree, Key, Compare, Key>;

 public:
  struct record;
  /// \name Member types
  /// Those of a standard container (and the others of `ordered_container`).
  ///@{
  using typename container::key_type;
  using typename container::size_type;
  using storage_type = Storage;  ///< The storage policy of the records.
  using balance_type = Balance;  ///< The balancing scheme.
  ///@}
  /// A set changed in place, for a loop of updates, that gives an immutable
  /// tree in O(1) (engines/transient.hpp).
  class transient;

  /// The empty tree. O(1); allocates nothing.
  constexpr tree() noexcept = default;
  /// \name Copy, move and release
  /// A copy shares the other tree's records (one atomic increment); a move
  /// leaves the other tree empty. Dropping a tree (its destructor, or an
  /// assignment over it) frees the records that only it held, with a loop
  /// rather than a recursion, so a tree of any shape is released without
  /// growing the stack and without allocating: O(1) while its root is still
  /// shared, O(k) for k records freed.
  ///@{

  /// A tree sharing every record of `other`. O(1).
  tree(const tree& other) noexcept : container(), root_(other.root_) { retain(root_); }
  /// The tree that `other` was; `other` is left empty. O(1).
  tree(tree&& other) noexcept : container(), root_(std::exchange(other.root_, nullptr)) {}
  /// This tree becomes `other`, sharing its records; what it was is dropped.
  tree& operator=(const tree& other) noexcept {
    retain(other.root_);
    drop_handle(std::exchange(root_, other.root_));
    return *this;
  }
  /// This tree becomes what `other` was, and `other` is left empty; what it
  /// was is dropped.
  tree& operator=(tree&& other) noexcept {
    if (this != &other) drop_handle(std::exchange(root_, std::exchange(other.root_, nullptr)));
    return *this;
  }
  /// Drops the tree, freeing the records that only it held.
  ~tree() {
    detail::require_key_order<Compare, Key>();
    drop_handle(root_);
  }
  ///@}

  /// \name Construction from keys
  /// The set of the keys given, built in O(n) into a balanced tree when they
  /// come in ascending order, and otherwise sorted first (O(n log n)); of
  /// keys given more than once, the first is kept. The shape is that of the
  /// balanced build (the key with half of the others below it at the root,
  /// each half built alike), not the one repeated `add` gives. May throw
  /// `std::bad_alloc`, `std::length_error` past 4294967295 keys, or what
  /// copying a key or comparing two throws; nothing leaks then.
  ///
  /// A comparison may be given last, as to `std::set`: `Compare` itself, or
  /// the `key_compare` of a tree of the same order (`other.key_comp()`). The
  /// order carries no state, so the object given is not kept.
  ///@{

  /// The empty tree, with the comparison given.
  template <class Order>
  requires detail::names_order<Order, Compare>
  explicit tree(const Order& order) noexcept;
  /// The set of the keys of a braced list: `tree<int>{3, 1, 2}`.
  tree(std::initializer_list<Key> keys);
  /// The same, with the comparison given.
  template <class Order>
  requires detail::names_order<Order, Compare> tree(std::initializer_list<Key> keys, const Order& order);
  /// The set of the keys in [first, last), an input range of anything a key
  /// is made from.
  template <class InputIterator, class Sentinel>
  requires requires(InputIterator i, Sentinel s) {
    Key(*i);
    ++i;
    i != s;
  }
  tree(InputIterator first, Sentinel last);
  /// The same, with the comparison given.
  template <class InputIterator, class Sentinel, class Order>
  requires detail::names_order<Order, Compare> && requires(InputIterator i, Sentinel s) {
    Key(*i);
    ++i;
    i != s;
  }
  tree(InputIterator first, Sentinel last, const Order& order);
  ///@}

  /// Whether the tree has a root: whether it is not empty. O(1).
  [[nodiscard]] bool is_node() const noexcept { return root_ != nullptr; }
  /// Whether the tree has a root, as a test: `if (t) ...`. O(1).
  explicit operator bool() const noexcept { return root_ != nullptr; }

  /// \name The root record
  /// Two trees are the very same tree exactly when their roots are the same
  /// record, which is how a caller sees that an update changed nothing and
  /// returned its input itself. O(1).
  ///@{

  /// The root record, or null for the empty tree.
  [[nodiscard]] const record* get() const noexcept { return root_; }
  /// The root record; the tree must not be empty.
  const record& operator*() const noexcept { return *root_; }
  /// The root record's fields, `t->key`; the tree must not be empty.
  const record* operator->() const noexcept { return root_; }
  ///@}

  /// \name Updates by key
  /// `insert` is `add` and `erase` is `remove`, with the scheme's join (and
  /// its fused updates, where it has them): O(log n), a
  /// new tree that shares with this one every subtree off the search path,
  /// and this tree itself when nothing changes (inserting a present key,
  /// erasing an absent one). This tree is left as it was. They return the
  /// new tree, not a pair as `std::set::insert` does: `s = s.insert(k)`,
  /// and `s.contains(k)` first to know whether `k` was there.
  ///
  /// On a tree handed over, `std::move(t).insert(k)`, the records that only
  /// it held are made again in their own storage instead of copied, as with
  /// `add(k, std::move(t))`: the result is the same, the tree handed over is
  /// consumed, and iterators made from it may be left dangling.
  ///
  /// They may throw `std::bad_alloc` (or what the storage policy throws),
  /// `std::length_error` when a tree of 4294967295 keys would grow, and what
  /// copying a key or comparing two throws. The tree given is then as it
  /// was; one handed over too, where its keys move without throwing, but
  /// for a failure copying records that it shares with another tree, or of
  /// an augmented tree's augmentation, which may leave it empty. The forms by position and by range are those of
  /// `ordered_container`.
  ///@{

  using container::erase;
  using container::insert;
  /// The tree with `key` added.
  [[nodiscard]] tree insert(const Key& key) const&;
  /// The tree handed over, with `key` added.
  [[nodiscard]] tree insert(const Key& key) &&;
  /// The tree without `key`.
  [[nodiscard]] tree erase(const Key& key) const&;
  /// The tree handed over, without `key`.
  [[nodiscard]] tree erase(const Key& key) &&;
  ///@}

 private:
  template <class Tree, class Left, class K, class Right, class... Choice>
  friend Tree detail::make_node(Left&&, K&&, Right&&, const Choice&...);
  template <class Tree, class Left, class Right>
  friend Tree detail::make_node_resized(detail::shell<Tree>&&, Left&&, Right&&, std::int64_t) noexcept;
  friend struct detail::ownership<tree>;
  friend container;

  explicit tree(const record* adopted) noexcept : root_(adopted) {}

  // The tree of the elements, for the container face: the tree itself.
  [[nodiscard]] const tree& as_tree() const& noexcept { return *this; }
  [[nodiscard]] tree&& as_tree() && noexcept { return static_cast<tree&&>(*this); }

  static void retain(const record* r) noexcept;
  // Many handles that die were moved from, so the test for null is inline.
  static void drop_handle(const record* r) noexcept {
    if (r != nullptr) detail::release<tree>(r);
  }

  // A compiler that refuses `auto [it, ok] = s.insert(k)` shows this line:
  const record* root_ = nullptr;  // no pair to unpack: insert returns the new set, s = s.insert(k)
};

/// A node of a tree: immutable once built, and shared by every tree that
/// reaches it.
///
/// Only `node` (and the operations, through it) builds records, and every
/// field is read through a const record, so a record reached through any
/// tree stays the same until it is freed, when the last tree that reaches
/// it is dropped. (An update that alone holds a record may have the factory
/// build a new one in its storage: nothing else reaches it.) Its
/// first fields are those of its scheme's data (`Balance::data`, its base:
/// the `height` of an AVL record), computed by `node`; its count of
/// references is private.
///
/// \headerfile node.hpp <joinery/set.hpp>
template <class Key, class Compare, class Storage, class Balance>
struct tree<Key, Compare, Storage, Balance>::record : detail::data_of<Balance> {
  const std::uint32_t size;  ///< Keys in the subtree rooted here.
  const tree left;           ///< The keys less than `key`.
  /// The key of this node. Reached only through const records, like every
  /// field; it is not declared const so that the factory, building a record
  /// in the storage of one that an update alone holds (detail/shell.hpp),
  /// can move the key from the old record into the new one.
  Key key;

 private:
  friend class tree;
  // Doxygen takes this friend for a member of the record that it cannot
  // find, and warns: it is hidden from it.
  /// \cond
  friend struct detail::ownership<tree>;
  /// \endcond
  // After the key, so that a small key and the count share one word: an
  // int key makes a 32-byte record.
  detail::refcount refs_;

 public:
  const tree right;  ///< The keys greater than `key`.

 private:
  template <class Tree, class Left, class K, class Right, class... Choice>
  friend Tree detail::make_node(Left&&, K&&, Right&&, const Choice&...);
  template <class Tree, class Left, class Right>
  friend Tree detail::make_node_resized(detail::shell<Tree>&&, Left&&, Right&&, std::int64_t) noexcept;

  template <class Left, class K, class Right>
  record(const detail::data_of<Balance>& d, std::uint32_t n, Left&& l, K&& k, Right&& r)
      : detail::data_of<Balance>(d),
        size(n),
        left(std::forward<Left>(l)),
        key(std::forward<K>(k)),
        right(std::forward<Right>(r)) {}
  record(const record&) = delete;
  record& operator=(const record&) = delete;
};

template <class Key, class Compare, class Storage, class Balance>
void tree<Key, Compare, Storage, Balance>::retain(const record* r) noexcept {
  if (r != nullptr) r->refs_.add();
}

/// The empty tree of a key type, as a constant that holds no record:
/// `empty<int>`.
template <class Key, class Compare = std::compare_three_way, class Storage = pooled, class Balance = avl>
inline const tree<Key, Compare, Storage, Balance> empty{};

namespace detail {

// A key given to `node` or to a join, which keeps it: a key moved in as it
// is, and anything else (a key read from a tree, perhaps from one handed
// over to the same call, or what a key is made from) copied into a key of
// the call's own first, before any tree is taken apart, as a parameter by
// value would be. No key is taken by value: a key aligned past 16 bytes
// would make g++ note, at every such parameter, that the way to pass it
// changed in GCC 4.6.
template <class Key, class Given>
[[nodiscard]] JOINERY_ALWAYS_INLINE decltype(auto) own_key(Given&& key) {
  if constexpr (std::is_same_v<Given, Key>) {
    return static_cast<Key&&>(key);
  } else {
    return Key(std::forward<Given>(key));
  }
}

// What `node` does, with each part copied or moved straight into the new
// record rather than through parameters of its own: the engines build most
// records from parts they hold, and each handle passed on by value is one
// more move. A scheme's join that chooses part of the data (a colour) gives
// its choice; the scheme computes the data from the parts and the choice.
//
// Given the shell of a record taken apart (shell.hpp) instead of a key, it
// builds the record in the shell's storage, with the shell's key: the old
// record is destroyed first (its children were taken over), and nothing is
// allocated. Should the size or the scheme's limits be passed, it throws
// before anything is destroyed; past that it cannot fail.
template <class Tree, class Left, class Key, class Right, class... Choice>
[[nodiscard]] JOINERY_ALWAYS_INLINE Tree make_node(Left&& left, Key&& key, Right&& right, const Choice&... choice) {
  using record = typename Tree::record;
  using storage = typename Tree::storage_type;
  using balance = typename Tree::balance_type;
  const std::uint64_t n = std::uint64_t{1} + left.size() + right.size();
  const typename balance::data data =
      balance::make(std::as_const(left), key_in(std::as_const(key)), std::as_const(right), choice...);
  // One test for both limits, so that the common path has one branch.
  if (n > Tree::max_size() || !fits<balance>(data)) [[unlikely]] {
    raise_length_error("joinery: a tree holds at most 4294967295 keys and is at most 2147483647 high");
  }
  if constexpr (is_shell_of<Key, Tree>) {
    record* const place = key.take();
    using key_type = typename Tree::key_type;
    key_type kept(std::move(place->key));
    ownership<Tree>::destroy_key_and_data(place);
    return Tree(::new (static_cast<void*>(place)) record(data, static_cast<std::uint32_t>(n), std::forward<Left>(left),
                                                         std::move(kept), std::forward<Right>(right)));
  } else {
    const std::ptrdiff_t placed = placement<balance>(data, n);
    void* const place = storage::template allocate<record>(placed);
    try {
      return Tree(::new (place) record(data, static_cast<std::uint32_t>(n), std::forward<Left>(left),
                                       std::forward<Key>(key), std::forward<Right>(right)));
    } catch (...) {
      storage::template deallocate<record>(place, placed);
      throw;
    }
  }
}

// The record of `key`'s shell made again in its own storage over `left` and
// `right` when those have the heights (all that its scheme's data is made
// from) of its old subtrees, and hold `keys_added` keys more than they did
// (fewer, below zero): its data is the old record's, and its size the old
// one's with the keys added, so neither subtree's record is read. For an
// update in place above the level where its subtree stopped changing
// height; the caller has seen that the tree's size stays within its limit.
template <class Tree, class Left, class Right>
[[nodiscard]] JOINERY_ALWAYS_INLINE Tree make_node_resized(shell<Tree>&& key, Left&& left, Right&& right,
                                                           std::int64_t keys_added) noexcept {
  using record = typename Tree::record;
  using key_type = typename Tree::key_type;
  static_assert(keeps_shells<Tree>);
  record* const place = key.take();
  const typename Tree::balance_type::data data = *place;
  const auto n = static_cast<std::uint32_t>(static_cast<std::int64_t>(place->size) + keys_added);
  key_type kept(std::move(place->key));
  ownership<Tree>::destroy_key_and_data(place);
  return Tree(::new (static_cast<void*>(place))
                  record(data, n, std::forward<Left>(left), std::move(kept), std::forward<Right>(right)));
}

// The shell of a record made for `key` alone, for an update that builds
// with shells: the storage that the key's record will take, taken before
// anything is taken apart. May throw what the storage and the key's copy
// throw.
template <class Tree, class Given>
[[nodiscard]] shell<Tree> make_shell(Given&& key) {
  Tree made = make_node<Tree>(Tree(), std::forward<Given>(key), Tree());
  const auto* r = ownership<Tree>::root(made);
  ownership<Tree>::forget(made);
  return shell<Tree>(r);
}

// A key given to a join, as the join builds with it: a taken key as it
// is; any other key, where the tree keeps shells, in the shell of a record
// made for it, and otherwise as `own_key` takes it.
template <class Tree, class Given>
[[nodiscard]] JOINERY_ALWAYS_INLINE decltype(auto) join_key(Given&& key) {
  using key_type = typename Tree::key_type;
  if constexpr (std::is_same_v<std::remove_cvref_t<Given>, taken_key<Tree>> && !std::is_lvalue_reference_v<Given>) {
    return static_cast<taken_key<Tree>&&>(key);
  } else if constexpr (keeps_shells<Tree>) {
    return make_shell<Tree>(own_key<key_type>(std::forward<Given>(key)));
  } else {
    return own_key<key_type>(std::forward<Given>(key));
  }
}

// A record made again over subtrees of the same shapes as those of `like`
// (the same subtrees, or copies of them): with the choice that `like` was
// made with, where the scheme makes one, so that the tree keeps its shape
// and what its scheme keeps.
template <class Tree, class Like, class Left, class Key, class Right>
[[nodiscard]] JOINERY_ALWAYS_INLINE Tree make_node_like(const Like& like, Left&& left, Key&& key, Right&& right) {
  using balance = typename Tree::balance_type;
  if constexpr (requires { balance::choice(like); }) {
    return make_node<Tree>(std::forward<Left>(left), std::forward<Key>(key), std::forward<Right>(right),
                           balance::choice(like));
  } else {
    return make_node<Tree>(std::forward<Left>(left), std::forward<Key>(key), std::forward<Right>(right));
  }
}

// The node with `here` on side `S` of the key and `there` on the other:
// node(here, key, there) for the left side, node(there, key, here) for the
// right, with the choice of a scheme that makes one (a colour).
// The parts go straight into the record (make_node).
template <side S, class Here, class Key, class There, class... Choice>
[[nodiscard]] JOINERY_ALWAYS_INLINE std::decay_t<Here> node_with(Here&& here, Key&& key, There&& there,
                                                                 const Choice&... choice) {
  using tree_type = std::decay_t<Here>;
  if constexpr (S == side::left) {
    return make_node<tree_type>(std::forward<Here>(here), std::forward<Key>(key), std::forward<There>(there),
                                choice...);
  } else {
    return make_node<tree_type>(std::forward<There>(there), std::forward<Key>(key), std::forward<Here>(here),
                                choice...);
  }
}

}  // namespace detail

/// The one factory of records: a new node over `left` and `right`, what its
/// scheme keeps (an AVL height) and its size computed from theirs, sharing
/// both subtrees. O(1).
///
/// It neither orders nor balances anything: the caller guarantees that
/// every key of `left` is below `key` and every key of `right` above it, or
/// the result is no search tree and look-ups in it go wrong. Balance is left
/// to the caller too; every operation accepts trees of any shape. (A scheme
/// whose records keep a choice of their own makes them so with its default:
/// `node` makes a red-black record black.)
///
/// \throws std::length_error when the result would hold more than
///   4294967295 keys, or pass a limit of its scheme (an AVL tree is at most
///   2147483647 high).
/// The key is moved in when given as an rvalue key, and otherwise copied
/// (or made from what is given) before anything else, as a key taken by
/// value would be.
///
/// \throws std::bad_alloc (or what the storage policy throws) when no
///   record can be had, and whatever copying or moving the key throws;
///   nothing leaks.
template <class Key, class Compare, class Storage, class Balance, class Given>
requires std::constructible_from<Key, Given>
[[nodiscard]] JOINERY_ALWAYS_INLINE tree<Key, Compare, Storage, Balance> node(
    tree<Key, Compare, Storage, Balance> left, Given&& key, tree<Key, Compare, Storage, Balance> right) {
  auto&& kept = detail::own_key<Key>(std::forward<Given>(key));
  return detail::make_node<tree<Key, Compare, Storage, Balance>>(std::move(left), static_cast<Key&&>(kept),
                                                                 std::move(right));
}

}  // namespace joinery
