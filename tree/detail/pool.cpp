// The central store behind the record pool's per-thread lists.
//
// Free blocks are kept by slab: a block given back goes to the list of the
// slab it lies in, and a thread that needs blocks takes whole slabs' lists.
// Blocks freed in any order, as dropping a large tree frees them, are so
// handed out again a slab at a time: the records that one update or one
// union makes lie together in a few pages, not strewn over the heap.
//
// Slabs are mapped a region at a time, each region aligned to its size, so
// that a block's slab is found from its address. The first slab's place in
// a region holds the headers of the others, side by side (kept at one
// offset in every slab, they would all fall into the same few cache sets;
// the table's place varies from region to region for the same reason).
// Pages that no slab has reached yet are never touched and cost nothing
// (the region asks for huge pages, so these are counted in huge pages).
// Where LeakSanitizer runs, every region is registered with it, so that the
// keys held in records (a string's heap buffer, say) are seen as reachable.
#include "pool.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// Defined only where LeakSanitizer is linked in.
extern "C" void __lsan_register_root_region(const void* begin, std::size_t size) __attribute__((weak));

namespace joinery::detail {

namespace {

constexpr std::uint16_t none = 0xFFFF;

// What the store knows of a slab: its free blocks, as lists by band. A block
// is named by its index in the slab, and the lists' links are the blocks'
// own first words. `next_open` chains the slabs whose list of a band is not
// empty.
struct slab_header {
  std::uint16_t head[pool_bands];
  std::uint16_t tail[pool_bands];
  std::uint16_t count[pool_bands];
  std::uint32_t next_open[pool_bands];  // 1 + index of the next slab, 0 for none
  std::uint32_t index;                  // this slab's place in `slabs`
};

void* next_of(void* b) noexcept {
  pool_unpoison(b, sizeof(void*));
  void* const next = *static_cast<void**>(b);
  pool_poison(b, sizeof(void*));
  return next;
}

void set_next(void* b, void* next, std::size_t size) noexcept {
  pool_unpoison(b, sizeof(void*));
  *static_cast<void**>(b) = next;
  pool_poison(b, size);
}

std::uintptr_t address(const void* p) noexcept { return reinterpret_cast<std::uintptr_t>(p); }

// The store's lock. It is held for a few list links at a time, so a thread
// that finds it taken, as many workers of one parallel operation do, tries
// again for a while before it sleeps: waiting in the kernel, and waking the
// sleeper, would cost more than the hold.
class store_lock {
 public:
  void lock() noexcept {
    for (int tries = 0; tries < spins; ++tries) {
      if (mutex_.try_lock()) return;
      relax();
    }
    mutex_.lock();
  }
  [[nodiscard]] bool try_lock() noexcept { return mutex_.try_lock(); }
  void unlock() noexcept { mutex_.unlock(); }

 private:
  static constexpr int spins = 128;
  static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
  }
  std::mutex mutex_;
};

}  // namespace

class pool_store {
 public:
  pool_store(std::size_t size, std::size_t align)
      : size_(size),
        align_(align),
        slab_bytes_(pool_slab_bytes(size)),
        slab_blocks_(slab_bytes_ / size),
        batch_(pool_batch(size)),
        region_bytes_(std::max<std::size_t>(4 * 1024 * 1024, 16 * slab_bytes_)),
        table_bytes_((region_bytes_ / slab_bytes_ * sizeof(slab_header) + 4095) / 4096 * 4096),
        table_places_(std::max<std::size_t>(slab_bytes_ / table_bytes_, 1)) {}

  [[nodiscard]] bool matches(std::size_t size, std::size_t align) const noexcept {
    return size_ == size && align_ == align;
  }

  void* refill(pool_cache* caches, std::size_t band) {
    pool_cache& c = caches[band];
    std::unique_lock<store_lock> hold(lock_);
    if (c.flushed) {
      // The thread is ending: one block, and nothing kept.
      void* const b = take_one(band);
      pool_unpoison(b, size_);
      return b;
    }
    void* first = take(band);
    if (first == nullptr) {
      // Fresh blocks are this thread's once their place is taken, and are
      // linked after the lock is let go: the first touch of their pages
      // costs page faults, which other threads should not wait for.
      const std::size_t count = carve_room(batch_);
      std::byte* const fresh = carve_;
      carve_ += count * size_;
      hold.unlock();
      first = link(fresh, count);
    } else {
      hold.unlock();
    }
    start(caches);
    c.taken = next_of(first);
    pool_unpoison(first, size_);
    return first;
  }

  void spill(pool_cache* caches, std::size_t band, void* p) noexcept {
    pool_cache& c = caches[band];
    if (c.flushed) {
      const std::lock_guard<store_lock> hold(lock_);
      give_one(band, p);
      return;
    }
    if (c.room == 0) {
      start(caches);
    } else {
      // The list of frees is full: its blocks go back to their slabs.
      const std::lock_guard<store_lock> hold(lock_);
      give(band, c.freed, c.freed_count);
      c.freed_count = 0;
    }
    pool_poison(p, size_);
    c.freed[c.freed_count++] = p;
  }

  // Gives back everything a thread holds, when it ends.
  void flush(pool_cache* caches) noexcept {
    const std::lock_guard<store_lock> hold(lock_);
    for (std::size_t band = 0; band < pool_bands; ++band) {
      pool_cache& c = caches[band];
      give(band, c.freed, c.freed_count);
      for (void* b = c.taken; b != nullptr;) {
        void* const next = next_of(b);
        give_one(band, b);
        b = next;
      }
      c = pool_cache{};
      c.flushed = true;
    }
  }

  [[nodiscard]] std::size_t reserved() noexcept {
    const std::lock_guard<store_lock> hold(lock_);
    return reserved_;
  }

 private:
  // First use of the pool on this thread: arms the flush at thread exit.
  void start(pool_cache* caches);

  slab_header* table_of(std::uintptr_t region) const noexcept {
    return reinterpret_cast<slab_header*>(region + region / region_bytes_ % table_places_ * table_bytes_);
  }
  slab_header* slab_of(const void* b) const noexcept {
    const std::uintptr_t region = address(b) & ~(region_bytes_ - 1);
    return table_of(region) + (address(b) - region) / slab_bytes_;
  }
  std::uint16_t index_of(const void* b) const noexcept {
    return static_cast<std::uint16_t>((address(b) & (slab_bytes_ - 1)) / size_);
  }
  void* block_at(const slab_header* h, std::uint16_t i) const noexcept {
    const std::uintptr_t region = address(h) & ~(region_bytes_ - 1);
    const auto slab = static_cast<std::uintptr_t>(h - table_of(region));
    return reinterpret_cast<void*>(region + slab * slab_bytes_ + std::size_t{i} * size_);
  }

  // Puts a block on its slab's list for the band; the lock is held.
  void give_one(std::size_t band, void* p) noexcept {
    slab_header* const h = slab_of(p);
    const std::uint16_t i = index_of(p);
    if (h->count[band] == 0) {
      set_next(p, nullptr, size_);
      h->tail[band] = i;
      h->next_open[band] = open_[band];
      open_[band] = h->index + 1;
    } else {
      set_next(p, block_at(h, h->head[band]), size_);
    }
    h->head[band] = i;
    ++h->count[band];
  }

  // The blocks' lines may have left the cache since they were freed; asking
  // for them a few blocks ahead overlaps their misses.
  void give(std::size_t band, void* const* blocks, std::size_t count) noexcept {
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < std::min(ahead, count); ++i) __builtin_prefetch(blocks[i], 1);
    for (std::size_t i = 0; i < count; ++i) {
      if (i + ahead < count) __builtin_prefetch(blocks[i + ahead], 1);
      give_one(band, blocks[i]);
    }
  }

  // Whole slabs' lists of `from` until at least a batch is in hand, linked
  // after `last`; returns how many blocks were taken.
  std::size_t take_lists(std::size_t from, void*& first, void*& last) noexcept {
    std::size_t count = 0;
    while (count < batch_ && open_[from] != 0) {
      slab_header* const h = slabs_[open_[from] - 1];
      open_[from] = h->next_open[from];
      void* const head = block_at(h, h->head[from]);
      if (last != nullptr) {
        set_next(last, head, size_);
      } else {
        first = head;
      }
      last = block_at(h, h->tail[from]);
      count += h->count[from];
      h->count[from] = 0;
    }
    return count;
  }

  // Up to `wanted` blocks from the front of the slab lists of `from`,
  // linked after `last`, cutting the last list taken where the count is
  // reached; returns how many blocks were taken.
  std::size_t take_blocks(std::size_t from, std::size_t wanted, void*& first, void*& last) noexcept {
    std::size_t count = 0;
    while (count < wanted && open_[from] != 0) {
      slab_header* const h = slabs_[open_[from] - 1];
      void* const head = block_at(h, h->head[from]);
      if (last != nullptr) {
        set_next(last, head, size_);
      } else {
        first = head;
      }
      if (count + h->count[from] <= wanted) {
        open_[from] = h->next_open[from];
        last = block_at(h, h->tail[from]);
        count += h->count[from];
        h->count[from] = 0;
        continue;
      }
      // Only part of this list is wanted: walk to where it is cut.
      void* b = head;
      for (std::size_t i = 1; i < wanted - count; ++i) b = next_of(b);
      void* const rest = next_of(b);
      set_next(b, nullptr, size_);
      last = b;
      h->head[from] = index_of(rest);
      h->count[from] = static_cast<std::uint16_t>(h->count[from] - (wanted - count));
      count = wanted;
    }
    return count;
  }

  // At least a batch of blocks for the band, as a list ending in null: its
  // own free blocks first (whole slabs' lists, so that they come a slab at
  // a time), then exactly what is missing from those of the other bands;
  // null when there are none, and a fresh batch is due. The lock is held.
  void* take(std::size_t band) noexcept {
    void* first = nullptr;
    void* last = nullptr;
    std::size_t count = take_lists(band, first, last);
    for (std::size_t other = 0; other < pool_bands && count < batch_; ++other) {
      if (other != band) count += take_blocks(other, batch_ - count, first, last);
    }
    return first;
  }

  // One block, for a thread whose lists are gone; the lock is held.
  void* take_one(std::size_t band) {
    for (std::size_t i = 0; i < pool_bands; ++i) {
      const std::size_t from = (band + i) % pool_bands;
      if (open_[from] == 0) continue;
      slab_header* const h = slabs_[open_[from] - 1];
      void* const b = block_at(h, h->head[from]);
      if (--h->count[from] == 0) {
        open_[from] = h->next_open[from];
      } else {
        h->head[from] = index_of(next_of(b));
      }
      return b;
    }
    return carve(1);
  }

  // Up to `count` fresh blocks, linked in address order; the lock is held.
  void* carve(std::size_t count) {
    count = carve_room(count);
    std::byte* const fresh = carve_;
    carve_ += count * size_;
    return link(fresh, count);
  }

  // How many of `count` fresh blocks the current slab still has, starting a
  // new slab when it has none; the lock is held.
  std::size_t carve_room(std::size_t count) {
    if (carve_ == carve_end_) start_slab();
    return std::min(count, static_cast<std::size_t>(carve_end_ - carve_) / size_);
  }

  // The `count` blocks from `fresh` on, linked in address order.
  void* link(std::byte* fresh, std::size_t count) const noexcept {
    void* first = nullptr;
    for (std::size_t i = count; i-- > 0;) {
      void* const b = fresh + i * size_;
      set_next(b, first, size_);
      first = b;
    }
    return first;
  }

  void start_slab() {
    if (region_ == region_end_) map_region();
    slabs_.reserve(slabs_.size() + 1);
    const std::uintptr_t region = address(region_) & ~(region_bytes_ - 1);
    auto* const h = ::new (table_of(region) + (address(region_) - region) / slab_bytes_) slab_header;
    std::fill(std::begin(h->head), std::end(h->head), none);
    std::fill(std::begin(h->tail), std::end(h->tail), none);
    std::fill(std::begin(h->count), std::end(h->count), std::uint16_t{0});
    std::fill(std::begin(h->next_open), std::end(h->next_open), std::uint32_t{0});
    h->index = static_cast<std::uint32_t>(slabs_.size());
    slabs_.push_back(h);
    carve_ = region_;
    carve_end_ = carve_ + slab_blocks_ * size_;
    pool_poison(carve_, slab_blocks_ * size_);
    region_ += slab_bytes_;
    reserved_ += slab_bytes_;
  }

  // Maps a region aligned to its size: twice its size is mapped, and the
  // ends beyond the aligned part are unmapped again. The header table
  // counts as reserved; the rest of the first slab is never touched.
  void map_region() {
    const std::size_t length = 2 * region_bytes_;
    void* const mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* const begin = static_cast<std::byte*>(mapped);
    std::byte* const aligned = begin + ((region_bytes_ - address(begin) % region_bytes_) % region_bytes_);
    if (aligned != begin) munmap(begin, static_cast<std::size_t>(aligned - begin));
    std::byte* const end = aligned + region_bytes_;
    munmap(end, static_cast<std::size_t>(begin + length - end));
    // A search through a large tree touches records all over its regions,
    // more pages than the TLB holds; huge pages, where the system gives
    // them, cover the same records with far fewer entries. The price is
    // memory resident in steps of a huge page rather than of a page.
    madvise(aligned, region_bytes_, MADV_HUGEPAGE);
    if (__lsan_register_root_region != nullptr) __lsan_register_root_region(aligned, region_bytes_);
    region_ = aligned + slab_bytes_;
    region_end_ = end;
    reserved_ += table_bytes_;
  }

  const std::size_t size_;
  const std::size_t align_;
  const std::size_t slab_bytes_;
  const std::size_t slab_blocks_;
  const std::size_t batch_;
  const std::size_t region_bytes_;
  const std::size_t table_bytes_;
  const std::size_t table_places_;

  store_lock lock_;
  std::uint32_t open_[pool_bands] = {};  // per band, 1 + index of the first slab with free blocks
  std::vector<slab_header*> slabs_;
  std::byte* carve_ = nullptr;  // the current slab's blocks not yet handed out
  std::byte* carve_end_ = nullptr;
  std::byte* region_ = nullptr;  // the current region's slabs not yet used
  std::byte* region_end_ = nullptr;
  std::size_t reserved_ = 0;
};

namespace {

// The caches of one thread that the flush at its end gives back. Destroyed
// when the thread ends; a cache flushed there stays usable (every call then
// goes straight to the store), so records freed by a thread_local destroyed
// later are still taken.
struct thread_caches {
  struct entry {
    pool_store* store;
    pool_cache* caches;
  };
  std::vector<entry> entries;
  thread_caches() = default;
  thread_caches(const thread_caches&) = delete;
  thread_caches& operator=(const thread_caches&) = delete;
  ~thread_caches() {
    for (const entry& e : entries) e.store->flush(e.caches);
  }
};

}  // namespace

void pool_store::start(pool_cache* caches) {
  if (caches[0].room != 0) return;
  // Made on the thread's first slow call, and destroyed when it ends.
  static thread_local thread_caches owned;
  owned.entries.push_back({this, caches});
  for (std::size_t band = 0; band < pool_bands; ++band) caches[band].room = pool_cache::freed_room;
}

pool_store& pool_store_of(std::size_t size, std::size_t align) {
  // Never destroyed: records may be freed by static destructors that run
  // after any function-local static would be gone.
  static auto* const lock = new std::mutex;
  static auto* const stores = new std::vector<std::unique_ptr<pool_store>>;
  const std::lock_guard<std::mutex> hold(*lock);
  for (const auto& s : *stores) {
    if (s->matches(size, align)) return *s;
  }
  return *stores->emplace_back(std::make_unique<pool_store>(size, align));
}

void* pool_refill(pool_store& store, pool_cache* caches, std::size_t band) { return store.refill(caches, band); }

void pool_spill(pool_store& store, pool_cache* caches, std::size_t band, void* block) noexcept {
  store.spill(caches, band, block);
}

std::size_t pool_reserved_bytes(pool_store& store) noexcept { return store.reserved(); }

}  // namespace joinery::detail
