/// \file
/// Where the records of a tree live: the storage policies `pooled` (the
/// default) and `new_delete`, the third template argument of `tree`.
///
/// A storage policy is a type with two static member templates,
///
///     template <class Record> static void* allocate(std::ptrdiff_t placement);
///     template <class Record> static void deallocate(void* p, std::ptrdiff_t placement) noexcept;
///
/// giving uninitialised storage for one `Record` (its size and alignment)
/// and taking it back. `placement` is a small positive number that the
/// record's balancing scheme gives it, the same for both calls and larger
/// for records nearer the root (an AVL record's height, or the bit width of
/// its size): a policy may use it to place tall and short records apart. A
/// record may be freed on any thread, not only the one that made it, and
/// `allocate` reports failure by throwing (`std::bad_alloc`, or whatever
/// the policy chooses); the operation that asked then fails with that
/// exception and leaves its inputs as they were (but for a tree handed
/// over, which may be left empty). A policy is a type, not a
/// setting, so no two translation units need agree on one: trees of
/// different policies are different types and never share records.
#pragma once

#include <cstddef>
#include <new>

#include "detail/pool.hpp"

namespace joinery {

/// Records from the C++ free store, one aligned `operator new` per record
/// (which adds the allocator's own overhead to each).
///
/// \headerfile storage.hpp <joinery/set.hpp>
struct new_delete {
  /// Storage for one `Record`. \throws std::bad_alloc when there is none.
  template <class Record>
  [[nodiscard]] static void* allocate(std::ptrdiff_t) {
    return ::operator new (sizeof(Record), std::align_val_t{alignof(Record)});
  }
  /// Gives back what `allocate<Record>` gave.
  template <class Record>
  static void deallocate(void* p, std::ptrdiff_t) noexcept {
    ::operator delete (p, std::align_val_t{alignof(Record)});
  }
};

/// The default: records from a pool of blocks of their exact size (32 bytes
/// for an `int` key), kept by thread and handed out again a slab at a time,
/// so that the records of one update lie close together.
///
/// One pool serves every record type of a size and alignment, whatever the
/// key. Any thread may free a record that another made. The memory it takes
/// from the system is kept for the life of the process and reused for later
/// records: it is bounded by the peak number of records alive at once, plus
/// the few blocks each thread keeps at hand. Under AddressSanitizer records
/// come from `new_delete` instead, so that its quarantine sees every record.
///
/// \headerfile storage.hpp <joinery/set.hpp>
struct pooled {
  /// Storage for one `Record` placed at `placement`, O(1) but for the calls
  /// that take a new slab. \throws std::bad_alloc when the system gives no
  /// more memory.
  template <class Record>
  [[nodiscard]] static void* allocate(std::ptrdiff_t placement) {
#if defined(JOINERY_ADDRESS_SANITIZER)
    return new_delete::allocate<Record>(placement);
#else
    return blocks<Record>::allocate(band(placement));
#endif
  }
  /// Gives back what `allocate<Record>` gave for the same placement, from any
  /// thread. O(1) but for the calls that hand a batch back to the store.
  template <class Record>
  static void deallocate(void* p, std::ptrdiff_t placement) noexcept {
#if defined(JOINERY_ADDRESS_SANITIZER)
    new_delete::deallocate<Record>(p, placement);
#else
    blocks<Record>::deallocate(p, band(placement));
#endif
  }

  /// The pool that records of this type come from: its
  /// `reserved_bytes()` is the memory taken from the system for them.
  template <class Record>
  using blocks = detail::pool<sizeof(Record), alignof(Record)>;

 private:
  // The records near the root, few but on every search path, get bands of
  // their own.
  [[nodiscard]] static std::size_t band(std::ptrdiff_t placement) noexcept {
    const auto banded = static_cast<std::size_t>(placement);
    return (banded < detail::pool_bands ? banded : detail::pool_bands) - 1;
  }
};

}  // namespace joinery
