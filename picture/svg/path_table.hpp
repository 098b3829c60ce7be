// The SVG writer's own table of the paths a document has defined, by value: a
// path met again is written as a reference to the identifier of its
// definition. Two paths are the same key when they have the same segments in
// the same order with numerically equal numbers (so -0 equals 0, and a path
// with a NaN equals none).
//
// Lookup is open addressing with linear probing over a power-of-two array
// kept at most three quarters full. A slot is the identifier and the upper
// half of the path's hash, so most probes that miss are settled without
// touching a copy; the copies (see path_store) are found by identifier. A
// lookup costs constant time, so writing is linear in the size of the
// picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../path.hpp"
#include "path_store.hpp"
#include "zeroed_array.hpp"

namespace joinery::pictures::detail {

class path_table {
 public:
  path_table() : slots_(64) {}
  path_table(const path_table&) = delete;
  path_table& operator=(const path_table&) = delete;

  // Room for `paths` entries in all, so that a table whose size is known
  // never grows. It is only a hint: at most `reserved_paths` are made room
  // for up front (beyond that the table grows as it fills, as it would
  // without the hint), and room that cannot be had is done without, leaving
  // the table as it was.
  void reserve(std::size_t paths) noexcept;

  // A hint that a path with hash `h` will be looked up soon.
  void prefetch(std::uint64_t h) const noexcept {
    [[maybe_unused]] const slot* at = &slots_[h & (slots_.size() - 1)];
    // Written as a volatile instruction where possible: GCC drops a loop
    // that does nothing but __builtin_prefetch as one without effects.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*at));
#elif defined(__GNUC__)
    __builtin_prefetch(at);
#endif
  }

  // The identifier of a path equal to `p`, or 0 when there is none, in which
  // case `p` is entered with `id`, which must be one more than the last
  // identifier entered (1 for the first). A failed allocation leaves the
  // table as it was.
  [[nodiscard]] std::uint32_t find_or_add(const path& p, std::uint32_t id);

 private:
  struct slot {
    std::uint32_t id;  // 0: empty
    std::uint32_t tag;
  };

  // The most paths reserve makes room for: some four million, 64 MB of
  // slots. Identifiers are 32-bit, so no table could ever hold more than
  // UINT32_MAX paths, and the bound keeps 4 x paths far from overflowing.
  static constexpr std::size_t reserved_paths = std::size_t{1} << 22;
  static_assert(reserved_paths <= UINT32_MAX && reserved_paths <= SIZE_MAX / 4);

  void rehash(std::size_t size);

  zeroed_array<slot> slots_;
  std::size_t count_ = 0;
  path_store copies_;
};

}  // namespace joinery::pictures::detail
