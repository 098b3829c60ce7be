// A pool of fixed-size blocks for tree records: one pool per (size,
// alignment), shared by every record type of that size.
//
// It hands out exactly `Size` bytes (32 for a record with an int key, where
// malloc gives 48), carved from 64 KiB slabs, and serves almost every call
// from lists kept per thread; only those fast paths are here, inline. The
// central store behind them (pool.cpp) keeps free blocks by slab, so that
// blocks freed in any order are handed out again a slab at a time, and
// moves blocks between threads in batches under one lock. Any thread may
// free a block that another allocated; a thread that ends gives its blocks
// back.
//
// Each block belongs to a band, a small number the caller chooses (records
// use their placement): a band's blocks are handed out again to that band
// first, so the few tall records, which every search passes through, lie
// densely in a few pages. A band that has none takes free blocks of the
// others before new memory is taken, so the memory held is bounded by the
// peak number of live blocks, whatever their bands, plus what each thread
// keeps (per band: its latest frees and at least a batch taken from the
// store). Memory is taken from the system in large regions and kept for
// the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define JOINERY_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOINERY_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(JOINERY_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace joinery::detail {

inline constexpr std::size_t pool_bands = 12;

// Bytes of a slab for blocks of `size`: a power of two of at least 64 KiB
// and 16 blocks; a slab is aligned to its size.
[[nodiscard]] constexpr std::size_t pool_slab_bytes(std::size_t size) noexcept {
  std::size_t bytes = std::size_t{64} * 1024;
  while (bytes < 16 * size) bytes *= 2;
  return bytes;
}

// Blocks carved or taken from the central store at a time: about 8 KiB.
[[nodiscard]] constexpr std::size_t pool_batch(std::size_t size) noexcept {
  const std::size_t blocks = 8192 / size;
  return blocks < 8 ? 8 : blocks > 256 ? 256 : blocks;
}

// A thread's blocks of one band: `freed`, its latest frees, kept by
// address so that a free writes nothing into the block, handed out first;
// `taken`, a list from the central store linked through the blocks' first
// word. Trivial, so that reaching it costs an offset from the thread
// pointer; the flush when the thread ends is arranged by the slow paths.
struct alignas(64) pool_cache {
  static constexpr std::size_t freed_room = 64;
  void* freed[freed_room];
  std::size_t freed_count;
  std::size_t room;  // how many `freed` may hold: 0 before the first slow call and after the flush
  void* taken;
  bool flushed;  // the thread is ending: every call goes to the store
};

class pool_store;  // one block size's central store, in pool.cpp

[[nodiscard]] pool_store& pool_store_of(std::size_t size, std::size_t align);
// A block for `band` when the thread's lists for it are empty; throws
// std::bad_alloc when the system refuses memory.
[[nodiscard]] void* pool_refill(pool_store& store, pool_cache* caches, std::size_t band);
// Takes a block when the thread's list of frees for `band` is full.
void pool_spill(pool_store& store, pool_cache* caches, std::size_t band, void* block) noexcept;
[[nodiscard]] std::size_t pool_reserved_bytes(pool_store& store) noexcept;

#if defined(JOINERY_ADDRESS_SANITIZER)
inline void pool_unpoison(void* p, std::size_t n) noexcept { ASAN_UNPOISON_MEMORY_REGION(p, n); }
inline void pool_poison(void* p, std::size_t n) noexcept { ASAN_POISON_MEMORY_REGION(p, n); }
#else
inline void pool_unpoison(void*, std::size_t) noexcept {}
inline void pool_poison(void*, std::size_t) noexcept {}
#endif

template <std::size_t Size, std::size_t Align>
class pool {
 public:
  static_assert(Size % Align == 0, "a size is a multiple of its alignment");
  static_assert(Size >= sizeof(void*) && Align >= alignof(void*), "a block must hold a link");

  static constexpr std::size_t bands = pool_bands;
  static constexpr std::size_t batch = pool_batch(Size);
  static constexpr std::size_t slab_bytes = pool_slab_bytes(Size);

  // Uninitialised storage of `Size` bytes aligned to `Align`, for `band`.
  [[nodiscard]] static void* allocate(std::size_t band) {
    pool_cache& c = local_[band];
    if (c.freed_count != 0) {
      void* const p = c.freed[--c.freed_count];
      pool_unpoison(p, Size);
      return p;
    }
    if (void* const p = c.taken) {
      pool_unpoison(p, Size);
      c.taken = *static_cast<void**>(p);
      return p;
    }
    return refill(band);
  }

  // Gives back a block that `allocate(band)` made, from any thread.
  static void deallocate(void* p, std::size_t band) noexcept {
    pool_cache& c = local_[band];
    if (c.freed_count < c.room) {
      pool_poison(p, Size);
      c.freed[c.freed_count++] = p;
      return;
    }
    spill(p, band);
  }

  // Bytes taken from the system for blocks of this size so far.
  [[nodiscard]] static std::size_t reserved_bytes() noexcept { return pool_reserved_bytes(store()); }

 private:
  // The slow paths, out of line so that the fast ones stay small enough to
  // inline wherever a record is made or freed.
  [[gnu::noinline]] static void* refill(std::size_t band) { return pool_refill(store(), local_, band); }
  [[gnu::noinline]] static void spill(void* p, std::size_t band) noexcept { pool_spill(store(), local_, band, p); }

  static pool_store& store() {
    static pool_store& s = pool_store_of(Size, Align);
    return s;
  }

  static constinit inline thread_local pool_cache local_[bands]{};
};

}  // namespace joinery::detail
