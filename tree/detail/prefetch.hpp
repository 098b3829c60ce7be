// Asking for a record's memory ahead of its use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "inline.hpp"

namespace joinery::detail {

// Asks for every cache line of a record. Every field of a record is read on
// the way through it, and a record whose size does not divide a cache line
// (40 bytes for an 8-byte key) lies across two lines three times in eight:
// asking for its first byte alone would leave the key or the right child to
// miss. A null record asks for nothing that can fault.
template <class Record>
JOINERY_ALWAYS_INLINE void prefetch_record(const Record* r) noexcept {
  constexpr std::size_t line = 64;
  const auto at = reinterpret_cast<std::uintptr_t>(r);
  for (std::size_t offset = 0; offset < sizeof(Record); offset += line) {
    __builtin_prefetch(reinterpret_cast<const void*>(at + offset));
  }
  if constexpr (line % sizeof(Record) != 0) __builtin_prefetch(reinterpret_cast<const void*>(at + sizeof(Record) - 1));
}

}  // namespace joinery::detail
