// What the engines may do to a tree's records beyond what the public handle
// offers: count references by hand, take over a child's reference, and free
// a record whose children were taken over. Every use is in detail/.
//
// A handle whose record has a count of 1 is that record's only owner, and
// the owner of a record is the only owner of every child whose count is 1:
// no other tree, on any thread, can reach such records, so nobody sees them
// go. Updates rely on this to take apart, rather than copy, the records of
// a tree handed over to them (handover.hpp), and the release loop to free
// them (release.hpp).
#pragma once

#include <type_traits>
#include <utility>

#include "../scheme.hpp"

namespace joinery::detail {

template <class Tree>
struct ownership {
  using record = typename Tree::record;
  using storage = typename Tree::storage_type;

  [[nodiscard]] static const record* root(const Tree& t) noexcept { return t.root_; }

  // Whether the one who holds a reference to `r` holds its only one.
  [[nodiscard]] static bool sole(const record* r) noexcept { return r->refs_.sole(); }

  // Drops one reference to `r` (not null); returns `r` when that was its
  // last one, null otherwise.
  [[nodiscard]] static const record* drop(const record* r) noexcept { return r->refs_.drop() ? r : nullptr; }

  // A handle that takes over the reference that `link` holds, with no
  // change of count; `link` is then never dropped (its record is disposed).
  [[nodiscard]] static Tree adopt(const Tree& link) noexcept { return Tree(link.root_); }

  // Empties a handle without dropping its reference, which the caller now
  // holds by other means.
  static void forget(Tree& t) noexcept { t.root_ = nullptr; }

  // The same two for a reference held as a bare pointer (null for the
  // empty tree), as an update in place passes its records around.
  [[nodiscard]] static Tree adopt_record(const record* r) noexcept { return Tree(r); }
  [[nodiscard]] static const record* release(Tree& t) noexcept { return std::exchange(t.root_, nullptr); }

  // Frees a record whose children have been taken over or released: its key
  // and data are destroyed, its children's handles are left as they are.
  static void dispose(const record* r) noexcept {
    const auto placed = placement_of<typename Tree::balance_type>(*r);
    destroy_key_and_data(r);
    storage::template deallocate<record>(const_cast<record*>(r), placed);
  }

  // Destroys what a record holds besides its children: its key, and its
  // scheme's data where that is more than numbers (an augmented value that
  // holds a container).
  static void destroy_key_and_data(const record* r) noexcept {
    r->key.~key_type();
    if constexpr (!std::is_trivially_destructible_v<data>) static_cast<const data*>(r)->~data();
  }

 private:
  using key_type = typename Tree::key_type;
  using data = data_of<typename Tree::balance_type>;
};

}  // namespace joinery::detail
