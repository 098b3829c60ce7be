// The tree handle and its node record.
//
// A `tree` is either empty or a shared reference to one immutable record
// (height, left, key, right). Copying a tree copies one pointer and bumps an
// intrusive atomic count; records are never copied and never change, so any
// number of trees, on any number of threads, may share them without locks.
// Only `node` builds records, and it alone computes heights.
//
// Releasing the last handle of a tree frees every record that becomes
// unreachable with a loop, not a recursion, so a tree of any shape (a chain
// of a million records made with `node` included) is released without
// growing the stack and without allocating.
//
// Keys are ordered by `Compare`, a three-way comparison giving a weak (or
// strong) ordering. Records live where the storage policy `Storage` puts
// them (tree/storage.hpp): by default in a pool of blocks of their exact
// size.
#pragma once

#include <compare>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "tree/detail/inline.hpp"
#include "tree/detail/ownership.hpp"
#include "tree/detail/prefetch.hpp"
#include "tree/detail/refcount.hpp"
#include "tree/detail/release.hpp"
#include "tree/storage.hpp"

namespace joinery {

template <class Key, class Compare = std::compare_three_way, class Storage = pooled>
class tree;

template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> node(tree<Key, Compare, Storage> left, std::type_identity_t<Key> key,
                                               tree<Key, Compare, Storage> right);

namespace detail {
template <class Tree, class Left, class Key, class Right>
[[nodiscard]] Tree make_node(Left&& left, Key&& key, Right&& right);
}  // namespace detail

template <class Key, class Compare, class Storage>
class tree {
  // A plain less-than, or a partial order such as that of floating-point
  // numbers with NaN, would silently make wrong sets.
  static_assert(std::is_convertible_v<std::invoke_result_t<const Compare&, const Key&, const Key&>, std::weak_ordering>,
                "Compare must be a three-way comparison of keys giving std::weak_ordering or std::strong_ordering");

 public:
  struct record;
  using key_type = Key;
  using key_compare = Compare;
  using storage_type = Storage;

  // The empty tree.
  constexpr tree() noexcept = default;
  tree(const tree& other) noexcept : root_(other.root_) { retain(root_); }
  tree(tree&& other) noexcept : root_(std::exchange(other.root_, nullptr)) {}
  tree& operator=(const tree& other) noexcept {
    retain(other.root_);
    drop_handle(std::exchange(root_, other.root_));
    return *this;
  }
  tree& operator=(tree&& other) noexcept {
    if (this != &other) drop_handle(std::exchange(root_, std::exchange(other.root_, nullptr)));
    return *this;
  }
  ~tree() { drop_handle(root_); }

  [[nodiscard]] bool is_node() const noexcept { return root_ != nullptr; }
  explicit operator bool() const noexcept { return root_ != nullptr; }

  // The root record, or null for the empty tree. Two trees are the very same
  // tree exactly when their roots are the same record.
  [[nodiscard]] const record* get() const noexcept { return root_; }
  const record& operator*() const noexcept { return *root_; }
  const record* operator->() const noexcept { return root_; }

 private:
  template <class Tree, class Left, class K, class Right>
  friend Tree detail::make_node(Left&&, K&&, Right&&);
  friend struct detail::ownership<tree>;

  explicit tree(const record* adopted) noexcept : root_(adopted) {}

  static void retain(const record* r) noexcept;
  // Many handles that die were moved from, so the test for null is inline.
  static void drop_handle(const record* r) noexcept {
    if (r != nullptr) detail::release<tree>(r);
  }

  const record* root_ = nullptr;
};

template <class Key, class Compare, class Storage>
struct tree<Key, Compare, Storage>::record {
  const std::ptrdiff_t height;  // nodes on the longest downward path from here
  const tree left;              // keys less than `key`
  const Key key;

 private:
  friend class tree;
  friend struct detail::ownership<tree>;
  // After the key, so that a small key and the count share one word: an
  // int key makes a 32-byte record.
  detail::refcount refs_;

 public:
  const tree right;  // keys greater than `key`

 private:
  template <class Tree, class Left, class K, class Right>
  friend Tree detail::make_node(Left&&, K&&, Right&&);

  template <class Left, class K, class Right>
  record(std::ptrdiff_t h, Left&& l, K&& k, Right&& r)
      : height(h), left(std::forward<Left>(l)), key(std::forward<K>(k)), right(std::forward<Right>(r)) {}
  record(const record&) = delete;
  record& operator=(const record&) = delete;
};

template <class Key, class Compare, class Storage>
void tree<Key, Compare, Storage>::retain(const record* r) noexcept {
  if (r != nullptr) r->refs_.add();
}

// Height of a tree: 0 when empty, else the stored height of its root.
template <class Key, class Compare, class Storage>
[[nodiscard]] std::ptrdiff_t height(const tree<Key, Compare, Storage>& t) noexcept {
  return t ? t->height : 0;
}

// The empty tree of a key type, e.g. `empty<int>`.
template <class Key, class Compare = std::compare_three_way, class Storage = pooled>
inline const tree<Key, Compare, Storage> empty{};

namespace detail {

// What `node` does, with each part copied or moved straight into the new
// record rather than through parameters of its own: the engines build most
// records from parts they hold, and each handle passed on by value is one
// more move.
template <class Tree, class Left, class Key, class Right>
[[nodiscard]] JOINERY_ALWAYS_INLINE Tree make_node(Left&& left, Key&& key, Right&& right) {
  using record = typename Tree::record;
  using storage = typename Tree::storage_type;
  const std::ptrdiff_t hl = height(left);
  const std::ptrdiff_t hr = height(right);
  const std::ptrdiff_t h = 1 + (hl > hr ? hl : hr);
  void* const place = storage::template allocate<record>(h);
  try {
    return Tree(::new (place) record(h, std::forward<Left>(left), std::forward<Key>(key), std::forward<Right>(right)));
  } catch (...) {
    storage::template deallocate<record>(place, h);
    throw;
  }
}

}  // namespace detail

// The one factory of records: a new node over `left` and `right`, its height
// computed from theirs. It neither orders nor balances anything.
template <class Key, class Compare, class Storage>
[[nodiscard]] JOINERY_ALWAYS_INLINE tree<Key, Compare, Storage> node(tree<Key, Compare, Storage> left,
                                                                     std::type_identity_t<Key> key,
                                                                     tree<Key, Compare, Storage> right) {
  return detail::make_node<tree<Key, Compare, Storage>>(std::move(left), std::move(key), std::move(right));
}

}  // namespace joinery
