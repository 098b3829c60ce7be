// A storage policy for tests: records from the free store, counted, with a
// chosen allocation made to fail. Each `Tag` has counts of its own.
#pragma once

#include <cstddef>
#include <new>

namespace joinery::testing {

template <class Tag>
struct counted_storage {
  // Records allocated and not yet freed.
  static inline long live = 0;
  // Allocations still to succeed before one throws std::bad_alloc; -1: none fails.
  static inline long allocations_left = -1;

  template <class Record>
  [[nodiscard]] static void* allocate(std::ptrdiff_t) {
    if (allocations_left == 0) throw std::bad_alloc();
    if (allocations_left > 0) --allocations_left;
    void* const p = ::operator new (sizeof(Record), std::align_val_t{alignof(Record)});
    ++live;
    return p;
  }
  template <class Record>
  static void deallocate(void* p, std::ptrdiff_t) noexcept {
    --live;
    ::operator delete (p, std::align_val_t{alignof(Record)});
  }
};

}  // namespace joinery::testing
