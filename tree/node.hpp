// The tree handle and its node record.
//
// A `tree` is either empty or a shared reference to one immutable record
// (height, size, left, key, right). Copying a tree copies one pointer and
// bumps an intrusive atomic count; records are never copied and never
// change, so any number of trees, on any number of threads, may share them
// without locks. Only `node` builds records, and it alone computes heights
// and sizes.
//
// Releasing the last handle of a tree frees every record that becomes
// unreachable with a loop, not a recursion, so a tree of any shape (a chain
// of a million records made with `node` included) is released without
// growing the stack and without allocating.
//
// Keys are ordered by `Compare` (order.hpp). Records live where the storage
// policy `Storage` puts them (storage.hpp): by default in a pool of blocks
// of their exact size, 32 bytes for an int key and 40 for an int64_t one.
// A tree holds at most 4294967295 keys, and heights (reached only by trees
// made out of balance with `node`) are at most 2147483647; `node` raises
// std::length_error rather than pass either limit.
//
// The handle is also a C++ container (the members below): a const,
// bidirectional range of its keys in ascending order, with its size, the
// look-ups of std::set, positions, and updates that return new trees. They
// are defined in container.hpp; include the tree header, not this one.
#pragma once

#include <compare>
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
#include "order.hpp"
#include "storage.hpp"

namespace joinery {

template <class Key, class Compare = std::compare_three_way, class Storage = pooled>
class tree;

template <class Key, class Compare, class Storage>
[[nodiscard]] tree<Key, Compare, Storage> node(tree<Key, Compare, Storage> left, std::type_identity_t<Key> key,
                                               tree<Key, Compare, Storage> right);

template <class Key, class Compare, class Storage>
struct split_result;

namespace detail {
template <class Tree, class Left, class Key, class Right>
[[nodiscard]] Tree make_node(Left&& left, Key&& key, Right&& right);
template <class Tree>
class tree_iterator;
template <class Tree>
class reverse_tree_iterator;
template <class Tree>
class key_range;
}  // namespace detail

template <class Key, class Compare, class Storage>
class tree {
  static_assert(detail::key_order<Compare, Key>,
                "joinery: the keys have no order. Give the key type operator<=> (or operator<), or give the tree a "
                "comparison: a three-way one giving std::weak_ordering or std::strong_ordering, or a less-than such "
                "as std::less<> (a partial order such as <=> on floating-point numbers is refused)");

 public:
  struct record;
  using key_type = Key;
  using value_type = Key;
  using key_compare = Compare;
  using storage_type = Storage;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const Key&;
  using const_reference = const Key&;
  using pointer = const Key*;
  using const_pointer = const Key*;
  // Iterators hold raw references into the records: they stay valid for as
  // long as some tree holds the records they were made from, which the tree
  // they came from does for as long as it lives. Moving along costs nothing
  // but reads, whatever the tree's shape; copying one of a tree deeper than
  // any balanced tree (made with `node`) allocates.
  using iterator = detail::tree_iterator<tree>;
  using const_iterator = iterator;
  using reverse_iterator = detail::reverse_tree_iterator<tree>;
  using const_reverse_iterator = reverse_iterator;
  class builder;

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

  // The set of the keys given, built in O(n) into a balanced tree when they
  // come in ascending order, and otherwise sorted first (O(n log n)); of
  // keys given more than once, the first is kept. The shape is that of
  // container.hpp's balanced build, not the one repeated `add` gives.
  tree(std::initializer_list<Key> keys);
  template <class InputIterator, class Sentinel>
  requires requires(InputIterator i, Sentinel s) {
    Key(*i);
    ++i;
    i != s;
  }
  tree(InputIterator first, Sentinel last);

  [[nodiscard]] bool is_node() const noexcept { return root_ != nullptr; }
  explicit operator bool() const noexcept { return root_ != nullptr; }

  // The root record, or null for the empty tree. Two trees are the very same
  // tree exactly when their roots are the same record.
  [[nodiscard]] const record* get() const noexcept { return root_; }
  const record& operator*() const noexcept { return *root_; }
  const record* operator->() const noexcept { return root_; }

  // Size, O(1).
  [[nodiscard]] size_type size() const noexcept;
  [[nodiscard]] bool empty() const noexcept { return root_ == nullptr; }
  [[nodiscard]] static constexpr size_type max_size() noexcept { return UINT32_MAX; }

  // The keys in ascending order. `--end()` is the greatest key; the reverse
  // iterators go from it down.
  [[nodiscard]] iterator begin() const;
  [[nodiscard]] iterator end() const noexcept;
  [[nodiscard]] iterator cbegin() const { return begin(); }
  [[nodiscard]] iterator cend() const noexcept { return end(); }
  [[nodiscard]] reverse_iterator rbegin() const;
  [[nodiscard]] reverse_iterator rend() const noexcept;
  [[nodiscard]] reverse_iterator crbegin() const { return rbegin(); }
  [[nodiscard]] reverse_iterator crend() const noexcept { return rend(); }

  // Look-ups, O(log n), with a key or, for a transparent `Compare`, with
  // anything it orders against the keys.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] bool contains(const Probe& key) const;
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] size_type count(const Probe& key) const { return contains(key) ? 1 : 0; }
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator find(const Probe& key) const;
  // The first key not below `key`, and the first key above it.
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator lower_bound(const Probe& key) const;
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] iterator upper_bound(const Probe& key) const;
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] std::pair<iterator, iterator> equal_range(const Probe& key) const;
  // The least and the greatest key; std::out_of_range on the empty tree.
  [[nodiscard]] const Key& min() const;
  [[nodiscard]] const Key& max() const;

  // Positions, O(log n). rank(key): how many keys are below `key`; nth(i):
  // the key with i keys below it, std::out_of_range when i >= size();
  // count_range(lo, hi) and range(lo, hi): the keys in [lo, hi), counted, and
  // as a view of them (its size() is O(log n), a walk over it O(log n + k)).
  template <class Probe = Key>
  requires detail::probe_order<Compare, Probe, Key>
  [[nodiscard]] size_type rank(const Probe& key) const;
  [[nodiscard]] const Key& nth(size_type i) const;
  template <class Low = Key, class High = Key>
  requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>) [[nodiscard]] size_type
      count_range(const Low& lo, const High& hi) const;
  template <class Low = Key, class High = Key>
  requires(detail::probe_order<Compare, Low, Key>&& detail::probe_order<Compare, High, Key>)
      [[nodiscard]] detail::key_range<tree> range(const Low& lo, const High& hi) const;

  // Updates: each returns a new tree (this one, when nothing changes) and
  // leaves this one as it was; on a tree handed over, std::move(t).insert(k),
  // the records that only it held are taken apart instead of copied, as with
  // add(k, std::move(t)). insert is `add`, erase is `remove`, with `join_avl`.
  [[nodiscard]] tree insert(const Key& key) const&;
  [[nodiscard]] tree insert(const Key& key) &&;
  [[nodiscard]] tree erase(const Key& key) const&;
  [[nodiscard]] tree erase(const Key& key) &&;
  // The first i keys and the others (all keys and none when i >= size()),
  // cut by the AVL join; take and drop are each half of that.
  [[nodiscard]] std::pair<tree, tree> split_at(size_type i) const;
  [[nodiscard]] tree take(size_type i) const;
  [[nodiscard]] tree drop(size_type i) const;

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
  const std::int32_t height;  // nodes on the longest downward path from here
  const std::uint32_t size;   // keys in the subtree rooted here
  const tree left;            // keys less than `key`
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
  record(std::int32_t h, std::uint32_t n, Left&& l, K&& k, Right&& r)
      : height(h), size(n), left(std::forward<Left>(l)), key(std::forward<K>(k)), right(std::forward<Right>(r)) {}
  record(const record&) = delete;
  record& operator=(const record&) = delete;
};

template <class Key, class Compare, class Storage>
void tree<Key, Compare, Storage>::retain(const record* r) noexcept {
  if (r != nullptr) r->refs_.add();
}

template <class Key, class Compare, class Storage>
auto tree<Key, Compare, Storage>::size() const noexcept -> size_type {
  return root_ != nullptr ? root_->size : 0;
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
  const std::uint64_t n = std::uint64_t{1} + left.size() + right.size();
  if (n > Tree::max_size() || h > INT32_MAX) [[unlikely]] {
    raise_length_error("joinery: a tree holds at most 4294967295 keys and is at most 2147483647 high");
  }
  void* const place = storage::template allocate<record>(h);
  try {
    return Tree(::new (place) record(static_cast<std::int32_t>(h), static_cast<std::uint32_t>(n),
                                     std::forward<Left>(left), std::forward<Key>(key), std::forward<Right>(right)));
  } catch (...) {
    storage::template deallocate<record>(place, h);
    throw;
  }
}

}  // namespace detail

// The one factory of records: a new node over `left` and `right`, its height
// and size computed from theirs. It neither orders nor balances anything.
template <class Key, class Compare, class Storage>
[[nodiscard]] JOINERY_ALWAYS_INLINE tree<Key, Compare, Storage> node(tree<Key, Compare, Storage> left,
                                                                     std::type_identity_t<Key> key,
                                                                     tree<Key, Compare, Storage> right) {
  return detail::make_node<tree<Key, Compare, Storage>>(std::move(left), std::move(key), std::move(right));
}

}  // namespace joinery
