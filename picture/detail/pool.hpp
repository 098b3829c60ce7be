// Small blocks for picture nodes and path segment arrays, recycled per
// thread.
//
// A drawing makes a dozen small blocks per tree node and, since the writer
// drops each layer once it is written, frees them again at the same pace; the
// C library's per-thread cache holds only a few blocks of each size, so most
// of that traffic would reach its slower shared lists. Here each thread keeps
// the blocks it frees, by size class (multiples of 16 bytes up to 320, which
// takes a circle's array of four segments with its shared head), and
// hands them out again first; taking or giving back a block is then a few
// instructions, inline. A block may be freed on any thread. What a thread
// keeps is bounded (`pool_blocks_kept` per class), so building a large picture
// and dropping it leaves little behind; the rest goes back to the C library,
// as does everything a thread keeps when it ends. Larger blocks are plain
// operator new and delete.
//
// Under AddressSanitizer every block is a plain allocation, so that a use
// after release is still caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace joinery::pictures::detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool pooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool pooling = false;
#else
inline constexpr bool pooling = true;
#endif
#else
inline constexpr bool pooling = true;
#endif

inline constexpr std::size_t pool_granule = 16;
inline constexpr std::size_t pool_classes = 20;  // 16, 32, ..., 320 bytes
inline constexpr std::size_t pool_blocks_kept = 2048;

// One thread's free blocks. Plain data, so that reaching it costs no more
// than an offset from the thread pointer; the release of what it holds when
// the thread ends is arranged by the slow paths, on first use.
struct pool_lists {
  struct free_block {
    free_block* next;
  };
  struct list {
    free_block* head;
    std::size_t count;
  };
  list lists[pool_classes];
  // Whether blocks may be kept: set once the release at thread end is
  // arranged, cleared by that release.
  bool open;
};

extern constinit thread_local pool_lists thread_pool_lists;

[[nodiscard]] void* pool_allocate_slow(std::size_t bytes);
void pool_free_slow(void* block, std::size_t bytes) noexcept;

[[nodiscard]] constexpr std::size_t pool_class_of(std::size_t bytes) noexcept {
  return bytes == 0 ? 0 : (bytes - 1) / pool_granule;
}

[[nodiscard]] inline void* pool_allocate(std::size_t bytes) {
  if (pooling && bytes <= pool_granule * pool_classes) {
    pool_lists::list& l = thread_pool_lists.lists[pool_class_of(bytes)];
    if (pool_lists::free_block* b = l.head) {
      l.head = b->next;
      --l.count;
      return b;
    }
  }
  return pool_allocate_slow(bytes);
}

inline void pool_free(void* block, std::size_t bytes) noexcept {
  if (pooling && bytes <= pool_granule * pool_classes && block != nullptr) {
    pool_lists& p = thread_pool_lists;
    pool_lists::list& l = p.lists[pool_class_of(bytes)];
    if (p.open && l.count < pool_blocks_kept) {
      auto* b = static_cast<pool_lists::free_block*>(block);
      b->next = l.head;
      l.head = b;
      ++l.count;
      return;
    }
  }
  pool_free_slow(block, bytes);
}

// A standard allocator over the pool, for allocate_shared and the like. Its
// blocks have the alignment of plain operator new and no more.
template <class T>
struct pool_allocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pool blocks are aligned as operator new's");
  using value_type = T;
  pool_allocator() noexcept = default;
  template <class U>
  pool_allocator(const pool_allocator<U>&) noexcept {}  // NOLINT: rebinding is implicit
  [[nodiscard]] T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(pool_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { pool_free(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const pool_allocator&, const pool_allocator<U>&) noexcept {
    return true;
  }
};

}  // namespace joinery::pictures::detail
