// A pool of fixed-size blocks for tree records: one pool per (size,
// alignment), shared by every record type of that size.
//
// glibc's malloc hands out 48 bytes for a 32-byte record and takes a lock-
// free but branchy path for each call; this pool hands out exactly `Size`
// bytes, carved from slabs, and serves almost every call from lists kept
// per thread. Any thread may free a block that another one allocated:
// blocks belong to no thread, and they move between threads only in
// batches through one mutex-guarded central store, so each thread's fast
// path touches nothing shared. A thread that ends gives its cached blocks
// back.
//
// The central store keeps free blocks by slab: a block given back goes to
// the list of the slab it lies in, and a thread that needs blocks takes
// whole slabs' lists. Blocks freed in any order, as dropping a large tree
// frees them, are so handed out again a slab at a time: the records that
// one update or one union makes lie together in a few pages, not strewn
// over the whole heap.
//
// Blocks are also kept apart by band, a small number the caller chooses
// per block (records use their height): the few tall records, which every
// search passes through, are then packed together in a few pages instead
// of being strewn among the million short ones, and stay in cache. Fresh
// blocks of all bands are carved from the same slab, in batches for one
// band at a time, and each slab keeps a list per band.
//
// Slabs are mapped from the system in large regions and kept for the life
// of the process: a block freed is reused by a later allocation of the
// same size and band, and the memory held is bounded by the peak number of
// live blocks (plus, per thread, size and band, its latest frees and a
// list of at least a batch taken from the central store). Regions are
// aligned to their size, so a block's slab is found from its address.
// Under AddressSanitizer the blocks on free lists are poisoned, so a use
// of a freed block is reported; the records themselves then bypass the
// pool altogether (see node.hpp), so that ASan's quarantine sees every
// record.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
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
  // What a free block holds.
  struct block {
    block* next;
  };

 public:
  static_assert(Size % Align == 0, "a size is a multiple of its alignment");
  static_assert(Size >= sizeof(block) && Align >= alignof(block), "a block must hold the free-list link");

  // Blocks carved for a thread at a time, and the fewest a thread takes
  // from the central store at a time: about 8 KiB, so that a trip to the
  // store is rare for small records and cheap for large.
  static constexpr std::size_t batch = std::clamp<std::size_t>(8192 / Size, 8, 256);

  // Bands are numbered 0 to bands - 1.
  static constexpr std::size_t bands = 12;

  // Uninitialised storage of `Size` bytes aligned to `Align`, from `band`.
  // Blocks this thread freed come first, while they are still in cache.
  [[nodiscard]] static void* allocate(std::size_t band) {
    cache& c = local_[band];
    if (c.freed_count != 0) {
      void* const p = c.freed[--c.freed_count];
      unpoison(p, Size);
      return p;
    }
    if (block* b = c.taken) {
      c.taken = next_of(b);
      unpoison(b, Size);
      return b;
    }
    return allocate_slow(band);
  }

  // Gives back a block that `allocate(band)` made, from any thread.
  static void deallocate(void* p, std::size_t band) noexcept {
    cache& c = local_[band];
    if (c.freed_count < c.room) {
      poison(p, Size);
      c.freed[c.freed_count++] = p;
      return;
    }
    deallocate_slow(p, band);
  }

  // Bytes of the slabs taken from the system so far.
  [[nodiscard]] static std::size_t reserved_bytes() {
    central& s = shared();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.reserved;
  }

  // Bytes of one slab: a power of two, and the slab's alignment.
  static constexpr std::size_t slab_bytes = std::bit_ceil(std::max<std::size_t>(64 * 1024, 16 * Size));

 private:
  static constexpr std::uint16_t none = 0xFFFF;

  // What the central store knows of a slab: its free blocks, as lists by
  // band. A block is named by its index in the slab, and the lists' links
  // are the blocks' own `next`. `next_open` chains the slabs whose list of
  // a band is not empty; every field is guarded by the central lock.
  struct slab_header {
    std::uint16_t head[bands];
    std::uint16_t tail[bands];
    std::uint16_t count[bands];
    std::uint32_t next_open[bands];  // 1 + index of the next slab, 0 for none
    std::uint32_t index;             // this slab's place in `central::slabs`
  };

  static constexpr std::size_t slab_blocks = slab_bytes / Size;
  static_assert(slab_blocks >= 16 && slab_blocks < none, "a slab's blocks are counted in 16 bits");

  // Slabs are mapped a region at a time, aligned to its size; pages that
  // no slab has reached yet are never touched, so they take no memory.
  // The first slab's place holds the headers of the others, side by side:
  // kept in the slabs themselves, at one offset in every slab, they would
  // all fall into the same few cache sets. The table's place in that first
  // slab varies from region to region for the same reason.
  static constexpr std::size_t region_bytes = std::max<std::size_t>(4 * 1024 * 1024, 16 * slab_bytes);
  static constexpr std::size_t region_slabs = region_bytes / slab_bytes;
  static constexpr std::size_t table_bytes = (region_slabs * sizeof(slab_header) + 4095) / 4096 * 4096;
  static constexpr std::size_t table_places = std::max<std::size_t>(slab_bytes / table_bytes, 1);
  static_assert(table_bytes <= slab_bytes, "a region's headers fit in one slab");

  // Blocks a thread keeps of its latest frees, per band.
  static constexpr std::size_t freed_room = 64;

  // A thread's blocks of one band: `freed`, the blocks it freed lately,
  // handed out first and given back to the central store when `room` of
  // them have gathered; `taken`, a list of blocks from the store. The
  // blocks freed are kept by address, so that freeing writes nothing into
  // a block, whose line may have left the cache by then: the links are
  // written when the blocks go back, all at once. Trivially destructible,
  // so it stays usable after the thread's `cache_owner` has flushed it (a
  // record freed by a later thread_local destructor then goes straight to
  // the central store).
  struct alignas(64) cache {
    void* freed[freed_room] = {};
    std::size_t freed_count = 0;
    std::size_t room = 0;  // how many `freed` may hold; 0 until first use and after the flush
    block* taken = nullptr;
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
        give(s, band, c.freed, c.freed_count);
        give(s, band, c.taken);
        c = cache{};
        c.flushed = true;
      }
    }
  };

  struct central {
    std::mutex lock;
    std::uint32_t open[bands] = {};  // per band, 1 + index of the first slab with free blocks
    std::vector<slab_header*> slabs;
    std::byte* carve = nullptr;  // the current slab's blocks not yet handed out
    std::byte* carve_end = nullptr;
    std::byte* region = nullptr;  // the current region's slabs not yet used
    std::byte* region_end = nullptr;
    std::size_t reserved = 0;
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
  // The link of a free block, read or written through its poisoning.
  static block* next_of(block* b) noexcept {
    unpoison(b, sizeof(block));
    block* const next = b->next;
    poison(b, sizeof(block));
    return next;
  }
  static block* link(void* p, block* next) noexcept {
    unpoison(p, sizeof(block));
    block* b = ::new (p) block{next};
    poison(p, Size);
    return b;
  }

  static std::uintptr_t address(const void* p) noexcept { return reinterpret_cast<std::uintptr_t>(p); }
  static slab_header* table_of(std::uintptr_t region) noexcept {
    return reinterpret_cast<slab_header*>(region + region / region_bytes % table_places * table_bytes);
  }
  static slab_header* slab_of(const void* b) noexcept {
    const std::uintptr_t region = address(b) & ~(region_bytes - 1);
    return table_of(region) + (address(b) - region) / slab_bytes;
  }
  static std::uint16_t index_of(const void* b) noexcept {
    return static_cast<std::uint16_t>((address(b) & (slab_bytes - 1)) / Size);
  }
  static block* block_at(slab_header* h, std::uint16_t i) noexcept {
    const std::uintptr_t region = address(h) & ~(region_bytes - 1);
    const auto slab = static_cast<std::uintptr_t>(h - table_of(region));
    return reinterpret_cast<block*>(region + slab * slab_bytes + std::size_t{i} * Size);
  }

  // Puts a block on its slab's list for the band; the lock is held.
  static void give_one(central& s, std::size_t band, void* p) noexcept {
    slab_header* const h = slab_of(p);
    const std::uint16_t i = index_of(p);
    if (h->count[band] == 0) {
      link(p, nullptr);
      h->tail[band] = i;
      h->next_open[band] = s.open[band];
      s.open[band] = h->index + 1;
    } else {
      link(p, block_at(h, h->head[band]));
    }
    h->head[band] = i;
    ++h->count[band];
  }
  static void give(central& s, std::size_t band, block* list) noexcept {
    while (list != nullptr) {
      block* const b = list;
      list = next_of(b);
      give_one(s, band, b);
    }
  }
  // The blocks' lines may have left the cache since they were freed; asking
  // for them a few blocks ahead overlaps their misses.
  static void give(central& s, std::size_t band, void* const* blocks, std::size_t count) noexcept {
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < std::min(ahead, count); ++i) __builtin_prefetch(blocks[i], 1);
    for (std::size_t i = 0; i < count; ++i) {
      if (i + ahead < count) __builtin_prefetch(blocks[i + ahead], 1);
      give_one(s, band, blocks[i]);
    }
  }

  // Takes whole slabs' lists for the band until at least a batch is in
  // hand, or carves a batch if there are none; the lock is held. The list
  // returned ends in null.
  static block* take(central& s, std::size_t band) {
    block* first = nullptr;
    block* last = nullptr;
    std::size_t count = 0;
    while (count < batch && s.open[band] != 0) {
      slab_header* const h = s.slabs[s.open[band] - 1];
      s.open[band] = h->next_open[band];
      block* const head = block_at(h, h->head[band]);
      if (last != nullptr) {
        link(last, head);
      } else {
        first = head;
      }
      last = block_at(h, h->tail[band]);
      count += h->count[band];
      h->count[band] = 0;
    }
    return first != nullptr ? first : carve(s, batch);
  }

  // One block for the band, for a thread whose cache is gone; the lock is
  // held.
  static block* take_one(central& s, std::size_t band) {
    if (s.open[band] == 0) return carve(s, 1);
    slab_header* const h = s.slabs[s.open[band] - 1];
    block* const b = block_at(h, h->head[band]);
    if (--h->count[band] == 0) {
      s.open[band] = h->next_open[band];
    } else {
      h->head[band] = index_of(next_of(b));
    }
    return b;
  }

  // Up to `count` fresh blocks, linked in address order; the lock is held.
  static block* carve(central& s, std::size_t count) {
    if (s.carve == s.carve_end) start_slab(s);
    count = std::min<std::size_t>(count, static_cast<std::size_t>(s.carve_end - s.carve) / Size);
    block* first = nullptr;
    for (std::size_t i = count; i-- > 0;) first = link(s.carve + i * Size, first);
    s.carve += count * Size;
    return first;
  }

  static void start_slab(central& s) {
    if (s.region == s.region_end) map_region(s);
    s.slabs.reserve(s.slabs.size() + 1);
    const std::uintptr_t region = address(s.region) & ~(region_bytes - 1);
    auto* const h = ::new (table_of(region) + (address(s.region) - region) / slab_bytes) slab_header;
    std::fill(std::begin(h->head), std::end(h->head), none);
    std::fill(std::begin(h->tail), std::end(h->tail), none);
    std::fill(std::begin(h->count), std::end(h->count), std::uint16_t{0});
    std::fill(std::begin(h->next_open), std::end(h->next_open), std::uint32_t{0});
    h->index = static_cast<std::uint32_t>(s.slabs.size());
    s.slabs.push_back(h);
    s.carve = s.region;
    s.carve_end = s.carve + slab_blocks * Size;
    poison(s.carve, slab_blocks * Size);
    s.region += slab_bytes;
    s.reserved += slab_bytes;
  }

  // Maps a region aligned to its size: twice its size is mapped, and the
  // ends beyond the aligned part are unmapped again. The header table
  // counts as reserved; the rest of the first slab is never touched.
  static void map_region(central& s) {
    const std::size_t length = 2 * region_bytes;
    void* const mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* const begin = static_cast<std::byte*>(mapped);
    std::byte* const aligned = begin + ((region_bytes - address(begin) % region_bytes) % region_bytes);
    if (aligned != begin) munmap(begin, static_cast<std::size_t>(aligned - begin));
    std::byte* const end = aligned + region_bytes;
    munmap(end, static_cast<std::size_t>(begin + length - end));
    s.region = aligned + slab_bytes;
    s.region_end = end;
    s.reserved += table_bytes;
  }

  // Out of line, so that the fast paths above stay small enough to inline.
  [[gnu::noinline]] static void* allocate_slow(std::size_t band) {
    cache& c = local_[band];
    central& s = shared();
    std::unique_lock<std::mutex> hold(s.lock);
    if (c.flushed) {
      // The thread is ending: one block, and nothing kept.
      block* const b = take_one(s, band);
      unpoison(b, Size);
      return b;
    }
    block* const first = take(s, band);
    hold.unlock();
    start(c);
    c.taken = next_of(first);
    unpoison(first, Size);
    return first;
  }

  [[gnu::noinline]] static void deallocate_slow(void* p, std::size_t band) noexcept {
    cache& c = local_[band];
    if (c.flushed) {
      central& s = shared();
      const std::lock_guard<std::mutex> hold(s.lock);
      give_one(s, band, p);
      return;
    }
    if (c.room == 0) {
      start(c);
    } else {
      // `freed` is full: its blocks go back to their slabs.
      central& s = shared();
      const std::lock_guard<std::mutex> hold(s.lock);
      give(s, band, c.freed, c.freed_count);
      c.freed_count = 0;
    }
    poison(p, Size);
    c.freed[c.freed_count++] = p;
  }

  // First use of the pool on this thread: arms the flush at thread exit.
  static void start(cache& c) noexcept {
    if (c.room != 0) return;
    // Constructed here, on the thread's first pass, and destroyed when the
    // thread ends.
    static thread_local cache_owner owner;
    c.room = freed_room;
  }

  static constinit inline thread_local cache local_[bands]{};
};

}  // namespace joinery::detail
