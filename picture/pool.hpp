// Small blocks for picture nodes and path segment arrays, recycled per
// thread.
//
// A drawing makes a dozen small blocks per tree node and, since the writer
// drops each layer once it is written, frees them again at the same pace; the
// C library's per-thread cache holds only a few blocks of each size, so most
// of that traffic would reach its slower shared lists. Here each thread keeps
// the blocks it frees, by size class (multiples of 16 bytes up to 256), and
// hands them out again first. A block may be freed on any thread. What a
// thread keeps is bounded (`pool_blocks_kept` per class), so building a large
// picture and dropping it leaves little behind; the rest goes back to the
// C library, as does everything a thread keeps when it ends. Larger blocks
// are plain operator new and delete.
//
// Under AddressSanitizer every block is a plain allocation, so that a use
// after release is still caught.
#pragma once

#include <cstddef>

namespace joinery::pictures::detail {

inline constexpr std::size_t pool_blocks_kept = 2048;

[[nodiscard]] void* pool_allocate(std::size_t bytes);
void pool_free(void* block, std::size_t bytes) noexcept;

// A standard allocator over the pool, for allocate_shared and the like.
template <class T>
struct pool_allocator {
  using value_type = T;
  pool_allocator() noexcept = default;
  template <class U>
  pool_allocator(const pool_allocator<U>&) noexcept {}  // NOLINT: rebinding is implicit
  [[nodiscard]] T* allocate(std::size_t n) { return static_cast<T*>(pool_allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { pool_free(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const pool_allocator&, const pool_allocator<U>&) noexcept {
    return true;
  }
};

}  // namespace joinery::pictures::detail
