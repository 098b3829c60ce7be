// A pool of fixed-size blocks for tree records: one pool per (size,
// alignment), shared by every record type of that size.
//
// glibc's malloc hands out 48 bytes for a 32-byte record and takes a lock-
// free but branchy path for each call; this pool hands out exactly `Size`
// bytes, carved from slabs, and serves almost every call from a free list
// kept per thread. Any thread may free a block that another one allocated:
// blocks belong to no thread, and they move between threads only in
// batches through one mutex-guarded central list, so each thread's fast
// path touches nothing shared. A thread that ends gives its cached blocks
// back to the central list.
//
// Blocks are kept in separate lists by band, a small number the caller
// chooses per block (records use their height): the few tall records, which
// every search passes through, are then packed together in a few pages
// instead of being strewn among the million short ones, and stay in cache.
// Bands share the slabs, which are cut into batches for one band at a time.
//
// Slabs are kept for the life of the process: a block freed is reused by a
// later allocation of the same size, and the memory held is bounded by the
// peak number of live blocks (plus up to two batches per thread, size and
// band). Under
// AddressSanitizer the blocks on free lists are poisoned, so a use of a
// freed block is reported; the records themselves then bypass the pool
// altogether (see node.hpp), so that ASan's quarantine sees every record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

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

template <std::size_t Size, std::size_t Align>
class pool {
  // What a free block holds. Only the first block of a batch uses more
  // than `next`.
  struct block {
    block* next;        // the next block of the same batch
    block* next_batch;  // the first block of the next batch (central list)
    std::size_t count;  // blocks in this batch
  };

 public:
  static_assert(Size % Align == 0, "a size is a multiple of its alignment");
  static_assert(Size >= sizeof(block) && Align >= alignof(block), "a block must hold the free-list links");

  // Blocks moved between a thread and the central list at a time: about
  // 8 KiB, so a batch move is rare for small records and cheap for large.
  static constexpr std::size_t batch = std::clamp<std::size_t>(8192 / Size, 8, 256);

  // Bands are numbered 0 to bands - 1.
  static constexpr std::size_t bands = 12;

  // Uninitialised storage of `Size` bytes aligned to `Align`, from `band`.
  [[nodiscard]] static void* allocate(std::size_t band) {
    cache& c = local_[band];
    if (block* b = c.head) {
      c.head = next_of(b);
      --c.count;
      unpoison(b, Size);
      return b;
    }
    return allocate_slow(band);
  }

  // Gives back a block that `allocate(band)` made, from any thread.
  static void deallocate(void* p, std::size_t band) noexcept {
    cache& c = local_[band];
    if (c.count < c.room) {
      push(c, p);
      return;
    }
    deallocate_slow(p, band);
  }

  // Bytes taken from the system for slabs so far.
  [[nodiscard]] static std::size_t reserved_bytes() {
    central& s = shared();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.reserved;
  }

 private:
  // A thread's blocks: `head` for use now, `spare` a whole batch in hand
  // so that a thread alternating between allocating and freeing around a
  // batch boundary does not go to the central list each time. Trivially
  // destructible, so it stays usable after the thread's `cache_owner` has
  // flushed it (a record freed by a later thread_local destructor then goes
  // straight to the central list). One cache line each, so that finding a
  // band's cache is a shift.
  struct alignas(64) cache {
    block* head = nullptr;
    std::size_t count = 0;  // blocks in `head`
    std::size_t room = 0;   // how many `head` may hold; 0 until first use and after the flush
    block* spare = nullptr;
    std::size_t spare_count = 0;
    bool flushed = false;
  };

  // Its destructor, run when the thread ends, returns the thread's blocks.
  struct cache_owner {
    constexpr cache_owner() noexcept = default;
    cache_owner(const cache_owner&) = delete;
    cache_owner& operator=(const cache_owner&) = delete;
    ~cache_owner() {
      central& s = shared();
      const std::lock_guard<std::mutex> hold(s.lock);
      for (std::size_t band = 0; band < bands; ++band) {
        cache& c = local_[band];
        give(s, band, c.head, c.count);
        give(s, band, c.spare, c.spare_count);
        c = cache{};
        c.flushed = true;
      }
    }
  };

  struct central {
    std::mutex lock;
    block* batches[bands] = {};  // per band, linked by next_batch
    std::byte* carve = nullptr;
    std::byte* carve_end = nullptr;
    std::size_t reserved = 0;
    std::vector<void*> slabs;  // kept reachable, for leak checkers
  };

  // Never destroyed: records may be freed by static destructors that run
  // after any function-local static would be gone.
  static central& shared() {
    static central* const instance = new central;
    return *instance;
  }

  static void poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) noexcept {
#if defined(JOINERY_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
  }
  static void unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) noexcept {
#if defined(JOINERY_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
  }
  // The links of a free block, read or written through its poisoning.
  static block link(block* b) noexcept {
    unpoison(b, sizeof(block));
    const block copy = *b;
    poison(b, sizeof(block));
    return copy;
  }
  static block* next_of(block* b) noexcept {
    unpoison(b, sizeof(block*));
    block* const next = b->next;
    poison(b, sizeof(block*));
    return next;
  }
  static block* set_link(void* p, const block& links) noexcept {
    unpoison(p, sizeof(block));
    block* b = ::new (p) block(links);
    poison(p, Size);
    return b;
  }

  // Only `next` is written: the other links of a block are read only where
  // `give` has just set them, at the head of a batch.
  static void push(cache& c, void* p) noexcept {
    unpoison(p, sizeof(block));
    block* b = ::new (p) block;
    b->next = c.head;
    poison(p, Size);
    c.head = b;
    ++c.count;
  }

  // Puts a list of `count` blocks on the band's central list; the lock is
  // held.
  static void give(central& s, std::size_t band, block* first, std::size_t count) noexcept {
    if (first == nullptr) return;
    s.batches[band] = set_link(first, {next_of(first), s.batches[band], count});
  }

  // Takes a batch from the band's central list, or carves one from a slab;
  // the lock is held.
  static block* take(central& s, std::size_t band, std::size_t& count) {
    if (block* first = s.batches[band]) {
      const block head = link(first);
      s.batches[band] = head.next_batch;
      count = head.count;
      return first;
    }
    if (s.carve == s.carve_end) {
      // About 64 KiB, less what malloc adds to a chunk: at a million
      // records the last, partly used slab adds under 0.1 byte to each.
      constexpr std::size_t slab_blocks = std::max<std::size_t>((64 * 1024 - 128) / Size, batch);
      constexpr std::size_t slab_bytes = slab_blocks * Size;
      s.slabs.reserve(s.slabs.size() + 1);
      // Aligned to a cache line at least, so that blocks of 32 or 64 bytes
      // never straddle two lines.
      void* slab = ::operator new (slab_bytes, std::align_val_t{std::max<std::size_t>(Align, 64)});
      s.slabs.push_back(slab);
      s.reserved += slab_bytes;
      s.carve = static_cast<std::byte*>(slab);
      s.carve_end = s.carve + slab_bytes;
      poison(slab, slab_bytes);
    }
    count = std::min<std::size_t>(batch, static_cast<std::size_t>(s.carve_end - s.carve) / Size);
    block* first = nullptr;
    for (std::size_t i = count; i-- > 0;) first = set_link(s.carve + i * Size, {first, nullptr, 0});
    s.carve += count * Size;
    return first;
  }

  static void* allocate_slow(std::size_t band) {
    cache& c = local_[band];
    if (c.spare != nullptr) {
      c.head = std::exchange(c.spare, nullptr);
      c.count = std::exchange(c.spare_count, 0);
      return allocate(band);
    }
    central& s = shared();
    std::unique_lock<std::mutex> hold(s.lock);
    std::size_t count = 0;
    block* first = take(s, band, count);
    if (c.flushed) {
      // The thread is ending: hand out one block, the rest go back.
      give(s, band, next_of(first), count - 1);
    } else {
      hold.unlock();
      start(c);
      c.head = next_of(first);
      c.count = count - 1;
    }
    unpoison(first, Size);
    return first;
  }

  static void deallocate_slow(void* p, std::size_t band) noexcept {
    cache& c = local_[band];
    if (c.flushed) {
      central& s = shared();
      const std::lock_guard<std::mutex> hold(s.lock);
      give(s, band, set_link(p, {nullptr, nullptr, 0}), 1);
      return;
    }
    if (c.room == 0) {
      start(c);
    } else {
      // `head` is full: it becomes the spare, and the old spare goes to
      // the central list.
      if (c.spare != nullptr) {
        central& s = shared();
        const std::lock_guard<std::mutex> hold(s.lock);
        give(s, band, c.spare, c.spare_count);
      }
      c.spare = std::exchange(c.head, nullptr);
      c.spare_count = std::exchange(c.count, 0);
    }
    push(c, p);
  }

  // First use of the pool on this thread: arms the flush at thread exit.
  static void start(cache& c) noexcept {
    if (c.room != 0) return;
    // Constructed here, on the thread's first pass, and destroyed when the
    // thread ends.
    static thread_local cache_owner owner;
    c.room = batch;
  }

  static constinit inline thread_local cache local_[bands]{};
};

}  // namespace joinery::detail
