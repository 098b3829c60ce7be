// Releasing the last handle of a tree: every record that becomes
// unreachable is freed by a loop, not a recursion, so a tree of any shape
// (a chain of a million records made with `node` included) is released
// without growing the stack, and without allocating.
#pragma once

#include <cstddef>
#include <new>

#include "../scheme.hpp"
#include "ownership.hpp"

namespace joinery::detail {

// Drops the reference that a handle held to `r` (not null).
template <class Tree>
void release(const typename Tree::record* r) noexcept {
  using own = ownership<Tree>;
  using record = typename Tree::record;
  using storage = typename Tree::storage_type;
  // A record whose two children both die leaves one of them pending. The
  // pending list lives in the storage of records already taken apart, so
  // the loop needs neither recursion nor allocation.
  struct pending_frame {
    pending_frame* next;
    const record* item;
    std::ptrdiff_t placement;  // of the record whose storage this is
  };
  static_assert(sizeof(pending_frame) <= sizeof(record) && alignof(pending_frame) <= alignof(record));
  pending_frame* pending = nullptr;
  const record* current = own::drop(r);
  while (current != nullptr) {
    // The children's references are given up here by hand, so the record is
    // taken apart without running the destructors of its two handles.
    const record* left = own::root(current->left);
    const record* right = own::root(current->right);
    const record* first = left != nullptr ? own::drop(left) : nullptr;
    const record* second = right != nullptr ? own::drop(right) : nullptr;
    const std::ptrdiff_t placed = placement_of<typename Tree::balance_type>(*current);
    own::destroy_key_and_data(current);
    void* const shell = const_cast<record*>(current);
    if (first != nullptr && second != nullptr) {
      pending = ::new (shell) pending_frame{pending, second, placed};
      current = first;
      continue;
    }
    storage::template deallocate<record>(shell, placed);
    if (first != nullptr || second != nullptr) {
      current = first != nullptr ? first : second;
    } else if (pending != nullptr) {
      pending_frame* const frame = pending;
      pending = frame->next;
      current = frame->item;
      storage::template deallocate<record>(frame, frame->placement);
    } else {
      current = nullptr;
    }
  }
}

}  // namespace joinery::detail
