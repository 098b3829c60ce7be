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
// Records come from a pool of blocks of their exact size (tree/pool.hpp),
// which any thread may free into. Under AddressSanitizer, or when
// JOINERY_RECORDS_FROM_NEW is defined (alike in every translation unit),
// they come from plain operator new instead.
#pragma once

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "tree/pool.hpp"

// Every update makes its records through `node`, and most joins are a
// plain `node`; inlined, the handles passed by value stay in registers
// instead of going through memory at each call, which removes about a
// quarter of the instructions of an insertion.
#if defined(__GNUC__)
#define JOINERY_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define JOINERY_ALWAYS_INLINE inline
#endif

namespace joinery {

namespace detail {

// Where records live. The pool is the default: it hands out exactly
// sizeof(Record) bytes (32 for an int key, where malloc gives 48) and
// serves nearly every call from a per-thread list. Under AddressSanitizer
// records bypass it, so that ASan's own quarantine catches any use of a
// freed record.
//
// A record's height chooses its band in the pool: the tall records, few
// but on every search path, are kept apart from the short ones, so that
// they lie densely in a few pages and stay in cache.
template <class Record>
struct record_storage {
#if defined(JOINERY_ADDRESS_SANITIZER) || defined(JOINERY_RECORDS_FROM_NEW)
  [[nodiscard]] static Record* allocate(std::ptrdiff_t) { return std::allocator<Record>{}.allocate(1); }
  static void deallocate(Record* r, std::ptrdiff_t) noexcept { std::allocator<Record>{}.deallocate(r, 1); }
#else
  using blocks = pool<sizeof(Record), alignof(Record)>;
  [[nodiscard]] static std::size_t band(std::ptrdiff_t height) noexcept {
    return static_cast<std::size_t>(std::min<std::ptrdiff_t>(height, blocks::bands)) - 1;
  }
  [[nodiscard]] static Record* allocate(std::ptrdiff_t height) {
    return static_cast<Record*>(blocks::allocate(band(height)));
  }
  static void deallocate(Record* r, std::ptrdiff_t height) noexcept { blocks::deallocate(r, band(height)); }
#endif
};

// Asks for every cache line of a record ahead of its use. Every field of
// a record is read on the way through it, and a record whose size does not
// divide a cache line (40 bytes for an 8-byte key) lies across two lines
// three times in eight: asking for its first byte alone would leave the
// key, the count or the right child to miss. A null record asks for
// nothing that can fault.
template <class Record>
JOINERY_ALWAYS_INLINE void prefetch_record(const Record* r) noexcept {
  constexpr std::size_t line = 64;
  const auto at = reinterpret_cast<std::uintptr_t>(r);
  for (std::size_t offset = 0; offset < sizeof(Record); offset += line) {
    __builtin_prefetch(reinterpret_cast<const void*>(at + offset));
  }
  if constexpr (line % sizeof(Record) != 0) __builtin_prefetch(reinterpret_cast<const void*>(at + sizeof(Record) - 1));
}

}  // namespace detail

template <class Key, class Compare = std::compare_three_way>
class tree;

namespace detail {
template <class Key, class Compare>
struct ownership;
}  // namespace detail

template <class Key, class Compare>
[[nodiscard]] tree<Key, Compare> node(tree<Key, Compare> left, std::type_identity_t<Key> key, tree<Key, Compare> right);

template <class Key, class Compare>
class tree {
  // Keys are ordered by one three-way comparison giving a weak (or strong)
  // ordering: a plain less-than, or a partial order such as that of
  // floating-point numbers with NaN, would silently make wrong sets.
  static_assert(std::is_convertible_v<std::invoke_result_t<const Compare&, const Key&, const Key&>, std::weak_ordering>,
                "Compare must be a three-way comparison of keys giving std::weak_ordering or std::strong_ordering");

 public:
  struct record;
  using key_type = Key;
  using key_compare = Compare;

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
  template <class K, class C>
  friend tree<K, C> node(tree<K, C>, std::type_identity_t<K>, tree<K, C>);
  friend struct detail::ownership<Key, Compare>;

  explicit tree(const record* adopted) noexcept : root_(adopted) {}

  static void retain(const record* r) noexcept {
    if (r != nullptr) r->refs_.fetch_add(1, std::memory_order_relaxed);
  }
  // Drops one reference; returns the record if that was its last one.
  // A count of 1 seen by its holder cannot change under it (no other
  // handle exists to copy or drop), so the last reference is given up
  // with a load instead of a locked read-modify-write; the acquire pairs
  // with the release of the decrements that brought the count to 1.
  static const record* drop(const record* r) noexcept {
    if (r == nullptr) return nullptr;
    if (r->refs_.load(std::memory_order_acquire) == 1) return r;
    return r->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1 ? r : nullptr;
  }
  static void release(const record* r) noexcept;
  // What a handle does when it lets go of `r`. Many handles that die were
  // moved from, so the test for null is kept inline, out of `release`.
  static void drop_handle(const record* r) noexcept {
    if (r != nullptr) release(r);
  }

  const record* root_ = nullptr;
};

template <class Key, class Compare>
struct tree<Key, Compare>::record {
  const std::ptrdiff_t height;  // nodes on the longest downward path from here
  const tree left;              // keys less than `key`
  const Key key;

 private:
  friend class tree;
  friend struct detail::ownership<Key, Compare>;
  // Placed after the key so that a small key and the count share one word:
  // an int key makes a 32-byte record.
  mutable std::atomic<std::uint32_t> refs_{1};

 public:
  const tree right;  // keys greater than `key`

 private:
  template <class K, class C>
  friend tree<K, C> node(tree<K, C>, std::type_identity_t<K>, tree<K, C>);

  record(std::ptrdiff_t h, tree&& l, Key&& k, tree&& r)
      : height(h), left(std::move(l)), key(std::move(k)), right(std::move(r)) {}
  record(const record&) = delete;
  record& operator=(const record&) = delete;
};

// Height of a tree: 0 when empty, else the stored height of its root.
template <class Key, class Compare>
[[nodiscard]] std::ptrdiff_t height(const tree<Key, Compare>& t) noexcept {
  return t ? t->height : 0;
}

// The empty tree of a key type, e.g. `empty<int>`.
template <class Key, class Compare = std::compare_three_way>
inline const tree<Key, Compare> empty{};

// The one factory of records: a new node over `left` and `right`, its height
// computed from theirs. It neither orders nor balances anything.
template <class Key, class Compare>
[[nodiscard]] JOINERY_ALWAYS_INLINE tree<Key, Compare> node(tree<Key, Compare> left, std::type_identity_t<Key> key,
                                                            tree<Key, Compare> right) {
  using record = typename tree<Key, Compare>::record;
  const std::ptrdiff_t h = 1 + std::max(height(left), height(right));
  record* storage = detail::record_storage<record>::allocate(h);
  try {
    return tree<Key, Compare>(::new (static_cast<void*>(storage))
                                  record(h, std::move(left), std::move(key), std::move(right)));
  } catch (...) {
    detail::record_storage<record>::deallocate(storage, h);
    throw;
  }
}

template <class Key, class Compare>
void tree<Key, Compare>::release(const record* r) noexcept {
  const record* current = drop(r);
  if (current == nullptr) return;
  // A record whose two children both die leaves one of them pending. The
  // pending list lives in the storage of records already taken apart, so
  // the loop needs neither recursion nor allocation.
  struct pending_frame {
    pending_frame* next;
    const record* item;
    std::ptrdiff_t height;  // of the record whose storage this is
  };
  static_assert(sizeof(pending_frame) <= sizeof(record) && alignof(pending_frame) <= alignof(record));
  using storage_of = detail::record_storage<record>;
  pending_frame* pending = nullptr;
  while (current != nullptr) {
    // The children's references are given up here by hand, so the record is
    // taken apart without running the destructors of its two handles.
    const record* first = drop(current->left.root_);
    const record* second = drop(current->right.root_);
    const std::ptrdiff_t h = current->height;
    current->key.~Key();
    record* storage = const_cast<record*>(current);
    if (first != nullptr && second != nullptr) {
      pending = ::new (static_cast<void*>(storage)) pending_frame{pending, second, h};
      current = first;
      continue;
    }
    storage_of::deallocate(storage, h);
    if (first != nullptr || second != nullptr) {
      current = first != nullptr ? first : second;
    } else if (pending != nullptr) {
      pending_frame* frame = std::exchange(pending, pending->next);
      current = frame->item;
      storage_of::deallocate(reinterpret_cast<record*>(frame), frame->height);
    } else {
      current = nullptr;
    }
  }
}

namespace detail {

// What an update needs in order to take apart the records that it alone
// holds, instead of copying them and releasing them afterwards. A handle
// whose record has a count of 1 is that record's only owner, and the owner
// of a record is the only owner of every child whose count is 1: no other
// tree, on any thread, can reach such records, so nobody sees them go.
template <class Key, class Compare>
struct ownership {
  using tree_type = tree<Key, Compare>;
  using record = typename tree_type::record;

  // Whether the one who holds a reference to `r` holds its only one. The
  // acquire pairs with the release of the drops that brought the count to
  // 1, so whatever their holders read of the record is done.
  [[nodiscard]] static bool sole(const record* r) noexcept { return r->refs_.load(std::memory_order_acquire) == 1; }

  // A handle that takes over the reference that `link` holds, with no
  // change of count; `link` is then never dropped (its record is disposed).
  [[nodiscard]] static tree_type adopt(const tree_type& link) noexcept { return tree_type(link.root_); }

  // Empties a handle without dropping its reference, which the caller now
  // holds by other means.
  static void forget(tree_type& t) noexcept { t.root_ = nullptr; }

  // Frees a record whose children have been adopted: the key is destroyed,
  // the children's handles are left as they are.
  static void dispose(const record* r) noexcept {
    const std::ptrdiff_t h = r->height;
    r->key.~Key();
    record_storage<record>::deallocate(const_cast<record*>(r), h);
  }
};

// The three parts of a node.
template <class Key, class Compare>
struct node_parts {
  tree<Key, Compare> left;
  Key key;
  tree<Key, Compare> right;
};

// The parts of a non-empty tree handed over by value. When the handle is
// its record's only owner, the record is taken apart: its children move out
// with no change of counts and its storage is freed at once. Otherwise they
// are copied, and the handle is dropped. The key is copied either way (a
// record's fields are const); a key that fails to copy leaves `t` whole.
template <class Key, class Compare>
[[nodiscard]] JOINERY_ALWAYS_INLINE node_parts<Key, Compare> take_apart(tree<Key, Compare> t) {
  using own = ownership<Key, Compare>;
  const auto* r = t.get();
  if (!own::sole(r)) return {r->left, r->key, r->right};
  node_parts<Key, Compare> parts{{}, r->key, {}};
  parts.left = own::adopt(r->left);
  parts.right = own::adopt(r->right);
  own::forget(t);
  own::dispose(r);
  return parts;
}

// The two subtrees of a non-empty tree handed over by value, its key
// dropped: taken out of a record that the handle alone holds, copied
// otherwise. No key is copied.
template <class Key, class Compare>
[[nodiscard]] JOINERY_ALWAYS_INLINE std::pair<tree<Key, Compare>, tree<Key, Compare>> take_children(
    tree<Key, Compare> t) {
  using own = ownership<Key, Compare>;
  const auto* r = t.get();
  if (!own::sole(r)) return {r->left, r->right};
  std::pair<tree<Key, Compare>, tree<Key, Compare>> children{own::adopt(r->left), own::adopt(r->right)};
  own::forget(t);
  own::dispose(r);
  return children;
}

}  // namespace detail

}  // namespace joinery
