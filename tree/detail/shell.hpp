// A record that an update has taken apart while it alone held it, kept for
// the record that the update makes next with the same key.
//
// An update rebuilds a tree bottom up, and nearly every record it makes
// holds the key of one it has just taken apart: a split, a join or a
// rotation moves keys between records but keeps them. When the update
// alone held the record taken apart (ownership.hpp), its children are
// taken over and the record is kept as a shell, its key alive: the factory
// (make_node) then builds the new record in the shell's own storage, the
// key moved from the old record into the new one, so that an update which
// rebuilds what it owns takes no storage and frees none, and writes into
// memory it has just read. A shell left unused is freed with its key.
//
// Shells carry the keys of trees whose keys move, and whose records' data
// copies, without throwing, so that building a record in a shell cannot
// fail once its size is checked and its data made; other keys are copied
// out of the records taken apart, and the storage freed, as before
// (`taken_key`).
#pragma once

#include <type_traits>
#include <utility>

#include "inline.hpp"
#include "ownership.hpp"

namespace joinery::detail {

template <class Tree>
class shell {
  using record = typename Tree::record;
  using key_type = typename Tree::key_type;

 public:
  // Takes over a record whose children are taken over or empty, and which
  // nothing else holds.
  explicit shell(const record* r) noexcept : r_(r) {}
  shell(shell&& other) noexcept : r_(std::exchange(other.r_, nullptr)) {}
  shell& operator=(shell&& other) noexcept {
    if (this != &other) {
      free();
      r_ = std::exchange(other.r_, nullptr);
    }
    return *this;
  }
  shell(const shell&) = delete;
  shell& operator=(const shell&) = delete;
  ~shell() { free(); }

  [[nodiscard]] const key_type& key() const noexcept { return r_->key; }

  // The key, moved out of the shell, whose storage is freed.
  [[nodiscard]] key_type release() && noexcept {
    key_type k(std::move(const_cast<record*>(r_)->key));
    ownership<Tree>::dispose(std::exchange(r_, nullptr));
    return k;
  }

  // For the factory: the record, now the caller's to destroy and build again.
  [[nodiscard]] record* take() noexcept { return const_cast<record*>(std::exchange(r_, nullptr)); }

 private:
  void free() noexcept {
    if (r_ != nullptr) ownership<Tree>::dispose(r_);
  }

  const record* r_;
};

// The shell of a record made for `key` alone (node.hpp, beside the factory).
template <class Tree, class Given>
[[nodiscard]] shell<Tree> make_shell(Given&& key);

// Whether the records of `Tree` are kept as shells when taken apart: when
// its keys move, and its scheme's data copies, without throwing (an
// augmented value may hold a container), so that a record built in a shell
// cannot fail once its data is made.
template <class Tree>
inline constexpr bool keeps_shells = std::is_nothrow_move_constructible_v<typename Tree::key_type>&&
    std::is_nothrow_copy_constructible_v<data_of<typename Tree::balance_type>>;

// What an update holds of a key taken out of a record: its shell, or a copy.
template <class Tree>
using taken_key = std::conditional_t<keeps_shells<Tree>, shell<Tree>, typename Tree::key_type>;

template <class T, class Tree>
inline constexpr bool is_shell_of = std::is_same_v<std::remove_cvref_t<T>, shell<Tree>>;

// Whether a join builds with taken keys, so that the generic operations
// hand it the keys they take out of records as they are: the joins of the
// balancing schemes, each of which says so beside its definition. Any
// other join (one of the caller's) is given keys.
template <class Join>
inline constexpr bool takes_shells = false;

// The key that a taken key holds.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE const typename Tree::key_type& key_in(const shell<Tree>& k) noexcept {
  return k.key();
}
template <class Key>
[[nodiscard]] JOINERY_ALWAYS_INLINE const Key& key_in(const Key& k) noexcept {
  return k;
}

// The key of a taken key, as a value of its own (a shell's storage freed).
template <class Tree>
[[nodiscard]] typename Tree::key_type released(shell<Tree>&& k) noexcept {
  return std::move(k).release();
}
template <class Key>
[[nodiscard]] Key&& released(Key&& k) noexcept {
  return std::move(k);
}

// A key taken out of a record, as `Join` is given it.
template <class Join, class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE decltype(auto) for_join(taken_key<Tree>&& k) noexcept {
  if constexpr (takes_shells<std::remove_cvref_t<Join>>) {
    return static_cast<taken_key<Tree>&&>(k);
  } else {
    return released(std::move(k));
  }
}

}  // namespace joinery::detail
