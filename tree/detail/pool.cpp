// The central store behind the record pool's per-thread lists.
//
// Free blocks are kept by slab: a block given back goes to the list of the
// slab it lies in, and a thread that needs blocks takes whole slabs' lists.
// Blocks freed in any order, as dropping a large tree frees them, are so
// handed out again a slab at a time: the records that one update or one
// union makes lie together in a few pages, not strewn over the heap. A slab
// all of whose blocks have come back leaves the lists and is kept whole, to
// be carved again from its start as new memory is.
//
// Slabs are mapped a region at a time, each region aligned to its size, so
// that a block's slab is found from its address. The region's first slab
// begins with the headers of all its slabs, side by side (kept at one
// offset in every slab, they would all fall into the same few cache sets;
// the table's offset varies from region to region by whole cache lines for
// the same reason), and carves its blocks after them. Pages that no slab
// has reached yet are never touched and cost nothing.
//
// A search through a large tree touches records all over its regions, more
// pages than the TLB holds; the system's large pages (2 MiB) cover the same
// records with far fewer entries. Taken as soon as a page of one is
// touched, they would leave up to a large page resident beyond the last
// record; so new memory is touched in small pages, and each span of a large
// page is gathered into one once every slab in it has been handed out. The
// spans that a sized run of blocks is sure to fill are asked for as large
// pages before they are touched. Where LeakSanitizer runs, every region is
// registered with it, so that the keys held in records (a string's heap
// buffer, say) are seen as reachable.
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

// The span of one of the system's large pages.
constexpr std::size_t large_page = std::size_t{2} * 1024 * 1024;

#if defined(MADV_COLLAPSE)
constexpr int collapse_advice = MADV_COLLAPSE;
#else
constexpr int collapse_advice = 25;  // Linux 6.1 on; refused as unknown before
#endif

// What the store knows of a slab: its free blocks, as lists by band. A block
// is named by its index in the slab, and the lists' links are the blocks'
// own first words. `next_open` and `prev_open` chain the slabs whose list
// of a band is not empty.
struct slab_header {
  std::uint16_t head[pool_bands];
  std::uint16_t tail[pool_bands];
  std::uint16_t count[pool_bands];
  std::uint32_t next_open[pool_bands];  // 1 + index of the next slab, 0 for none
  std::uint32_t prev_open[pool_bands];  // 1 + index of the previous slab, 0 for the first
  std::uint32_t index;                  // this slab's place in `slabs`
  std::uint32_t next_whole;             // 1 + index of the next whole free slab, 0 for none
  std::uint16_t first;                  // index of the slab's first block
  std::uint16_t free;                   // blocks in its lists, all bands together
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

// A span to gather into a large page once the lock is let go, or null.
struct gather {
  std::byte* span = nullptr;
  void now() const noexcept {
    if (span == nullptr) return;
    // Asked for first, so that a system that cannot gather the span at once
    // may still do so later, in the background.
    madvise(span, large_page, MADV_HUGEPAGE);
    madvise(span, large_page, collapse_advice);
  }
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
        region_bytes_(std::max<std::size_t>(4 * 1024 * 1024, 16 * slab_bytes_)) {}

  [[nodiscard]] bool matches(std::size_t size, std::size_t align) const noexcept {
    return size_ == size && align_ == align;
  }

  void* refill(pool_cache* caches, pool_run& run, std::size_t band) {
    pool_cache& c = caches[band];
    std::unique_lock<store_lock> hold(lock_);
    if (c.flushed) {
      // The thread is ending: one block, and nothing kept.
      void* const b = take_one(band);
      pool_unpoison(b, size_);
      return b;
    }
    if (run.depth != 0) {
      // A sized run: a whole slab of its own, carved block by block.
      const gather gathered = take_slab(run);
      hold.unlock();
      gathered.now();
      start(caches, run);
      void* const p = run.next;
      run.next += size_;
      pool_unpoison(p, size_);
      return p;
    }
    void* first = take(band);
    if (first == nullptr) {
      // New memory, from the thread's own slab: its blocks are this
      // thread's, and are linked after the lock is let go, since the first
      // touch of their pages costs page faults, which other threads should
      // not wait for.
      gather gathered;
      if (run.next == run.end) gathered = take_slab(run);
      hold.unlock();
      gathered.now();
      const std::size_t count = std::min(batch_, static_cast<std::size_t>(run.end - run.next) / size_);
      first = link(run.next, count);
      run.next += count * size_;
    } else {
      hold.unlock();
    }
    start(caches, run);
    c.taken = next_of(first);
    pool_unpoison(first, size_);
    return first;
  }

  void plan(std::size_t count, bool begins) noexcept {
    const std::lock_guard<store_lock> hold(lock_);
    // The new memory the run will fill: what the whole free slabs do not
    // hold.
    const std::size_t bytes = count * size_;
    if (begins) {
      const std::size_t kept = whole_count_ * slab_bytes_;
      planned_ += bytes > kept ? bytes - kept : 0;
    } else {
      planned_ = planned_ > bytes ? planned_ - bytes : 0;
    }
  }

  void spill(pool_cache* caches, pool_run& run, std::size_t band, void* p) noexcept {
    pool_cache& c = caches[band];
    if (c.flushed) {
      const std::lock_guard<store_lock> hold(lock_);
      give_one(band, p);
      return;
    }
    if (c.room == 0) {
      start(caches, run);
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
  void flush(pool_cache* caches, pool_run& run) noexcept {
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
    for (std::byte* b = run.next; b != run.end; b += size_) give_one(0, b);
    run.next = nullptr;
    run.end = nullptr;
  }

  [[nodiscard]] std::size_t reserved() noexcept {
    const std::lock_guard<store_lock> hold(lock_);
    return reserved_;
  }

 private:
  // First use of the pool on this thread: arms the flush at thread exit.
  void start(pool_cache* caches, pool_run& run);

  // The region's table of headers lies at the start of its first slab, a
  // few cache lines in.
  slab_header* table_of(std::uintptr_t region) const noexcept {
    return reinterpret_cast<slab_header*>(region + region / region_bytes_ % 64 * 64);
  }
  slab_header* slab_of(const void* b) const noexcept {
    const std::uintptr_t region = address(b) & ~(region_bytes_ - 1);
    return table_of(region) + (address(b) - region) / slab_bytes_;
  }
  std::uint16_t index_of(const void* b) const noexcept {
    return static_cast<std::uint16_t>((address(b) & (slab_bytes_ - 1)) / size_);
  }
  std::byte* slab_start(const slab_header* h) const noexcept {
    const std::uintptr_t region = address(h) & ~(region_bytes_ - 1);
    const auto slab = static_cast<std::uintptr_t>(h - table_of(region));
    return reinterpret_cast<std::byte*>(region + slab * slab_bytes_);
  }
  void* block_at(const slab_header* h, std::uint16_t i) const noexcept {
    return slab_start(h) + std::size_t{i} * size_;
  }
  std::size_t blocks_of(const slab_header* h) const noexcept { return slab_blocks_ - h->first; }

  // Links slab `h` at the front of the chain of slabs with free blocks of
  // `band`, or unlinks it; the lock is held.
  void open(slab_header* h, std::size_t band) noexcept {
    h->prev_open[band] = 0;
    h->next_open[band] = open_[band];
    if (open_[band] != 0) slabs_[open_[band] - 1]->prev_open[band] = h->index + 1;
    open_[band] = h->index + 1;
  }
  void close(slab_header* h, std::size_t band) noexcept {
    const std::uint32_t prev = h->prev_open[band];
    const std::uint32_t next = h->next_open[band];
    if (prev != 0) {
      slabs_[prev - 1]->next_open[band] = next;
    } else {
      open_[band] = next;
    }
    if (next != 0) slabs_[next - 1]->prev_open[band] = prev;
  }

  // Puts a block on its slab's list for the band; a slab that so gets all
  // its blocks back leaves the lists and is kept whole. The lock is held.
  void give_one(std::size_t band, void* p) noexcept {
    slab_header* const h = slab_of(p);
    const std::uint16_t i = index_of(p);
    if (h->count[band] == 0) {
      set_next(p, nullptr, size_);
      h->tail[band] = i;
      open(h, band);
    } else {
      set_next(p, block_at(h, h->head[band]), size_);
    }
    h->head[band] = i;
    ++h->count[band];
    if (++h->free == blocks_of(h)) keep_whole(h);
  }

  void keep_whole(slab_header* h) noexcept {
    for (std::size_t band = 0; band < pool_bands; ++band) {
      if (h->count[band] == 0) continue;
      close(h, band);
      h->count[band] = 0;
    }
    h->free = 0;
    h->next_whole = whole_;
    whole_ = h->index + 1;
    ++whole_count_;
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

  // Slab `h`'s whole list of `band`, linked after `last`; the lock is held.
  std::size_t take_list(slab_header* h, std::size_t band, void*& first, void*& last) noexcept {
    close(h, band);
    void* const head = block_at(h, h->head[band]);
    if (last != nullptr) {
      set_next(last, head, size_);
    } else {
      first = head;
    }
    last = block_at(h, h->tail[band]);
    const std::size_t count = h->count[band];
    h->free = static_cast<std::uint16_t>(h->free - count);
    h->count[band] = 0;
    return count;
  }

  // Whole slabs' lists of `from` until at least a batch is in hand, linked
  // after `last`; returns how many blocks were taken.
  std::size_t take_lists(std::size_t from, void*& first, void*& last) noexcept {
    std::size_t count = 0;
    while (count < batch_ && open_[from] != 0) count += take_list(slabs_[open_[from] - 1], from, first, last);
    return count;
  }

  // Up to `wanted` blocks from the front of the slab lists of `from`,
  // linked after `last`, cutting the last list taken where the count is
  // reached; returns how many blocks were taken.
  std::size_t take_blocks(std::size_t from, std::size_t wanted, void*& first, void*& last) noexcept {
    std::size_t count = 0;
    while (count < wanted && open_[from] != 0) {
      slab_header* const h = slabs_[open_[from] - 1];
      if (count + h->count[from] <= wanted) {
        count += take_list(h, from, first, last);
        continue;
      }
      // Only part of this list is wanted: walk to where it is cut.
      void* const head = block_at(h, h->head[from]);
      if (last != nullptr) {
        set_next(last, head, size_);
      } else {
        first = head;
      }
      void* b = head;
      for (std::size_t i = 1; i < wanted - count; ++i) b = next_of(b);
      void* const rest = next_of(b);
      set_next(b, nullptr, size_);
      last = b;
      const auto cut = static_cast<std::uint16_t>(wanted - count);
      h->head[from] = index_of(rest);
      h->count[from] = static_cast<std::uint16_t>(h->count[from] - cut);
      h->free = static_cast<std::uint16_t>(h->free - cut);
      count = wanted;
    }
    return count;
  }

  // At least a batch of blocks for the band, as a list ending in null: its
  // own free blocks first (whole slabs' lists, so that they come a slab at
  // a time), then exactly what is missing from those of the other bands;
  // null when there are none, and new memory is due. The lock is held.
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
      --h->free;
      if (--h->count[from] == 0) {
        close(h, from);
      } else {
        h->head[from] = index_of(next_of(b));
      }
      return b;
    }
    pool_run run{};
    const gather gathered = take_slab(run);
    gathered.now();  // rare enough to be done under the lock
    for (std::byte* b = run.next + size_; b != run.end; b += size_) give_one(band, b);
    return run.next;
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

  // A whole slab for the thread's run to carve: one whose blocks have all
  // come back, else a fresh one; and the span to gather into a large page,
  // if this slab completes one. The lock is held.
  gather take_slab(pool_run& run) {
    gather gathered;
    slab_header* h;
    if (whole_ != 0) {
      h = slabs_[whole_ - 1];
      whole_ = h->next_whole;
      --whole_count_;
    } else {
      h = fresh_slab(gathered);
    }
    run.next = slab_start(h) + std::size_t{h->first} * size_;
    run.end = slab_start(h) + slab_blocks_ * size_;
    return gathered;
  }

  // A slab never used before, its header made.
  slab_header* fresh_slab(gather& gathered) {
    if (region_ == region_end_) map_region(gathered);
    // Room for the slab's place first, so that nothing after can throw; it
    // grows by half again, as the vector would, not by one.
    if (slabs_.size() == slabs_.capacity()) slabs_.reserve(slabs_.size() + slabs_.size() / 2 + 16);
    const std::uintptr_t region = address(region_) & ~(region_bytes_ - 1);
    if (address(region_) % large_page == 0 && address(region_) != region) enter_span(region_, gathered);
    auto* const h = ::new (table_of(region) + (address(region_) - region) / slab_bytes_) slab_header;
    std::fill(std::begin(h->head), std::end(h->head), none);
    std::fill(std::begin(h->tail), std::end(h->tail), none);
    std::fill(std::begin(h->count), std::end(h->count), std::uint16_t{0});
    std::fill(std::begin(h->next_open), std::end(h->next_open), std::uint32_t{0});
    std::fill(std::begin(h->prev_open), std::end(h->prev_open), std::uint32_t{0});
    h->index = static_cast<std::uint32_t>(slabs_.size());
    h->next_whole = 0;
    h->free = 0;
    // The first slab's blocks begin after the table.
    const std::size_t taken = address(region_) == region ? address(table_of(region) + table_slabs()) - region : 0;
    h->first = static_cast<std::uint16_t>((taken + size_ - 1) / size_);
    slabs_.push_back(h);
    pool_poison(region_ + std::size_t{h->first} * size_, (slab_blocks_ - h->first) * size_);
    region_ += slab_bytes_;
    reserved_ += slab_bytes_;
    return h;
  }

  [[nodiscard]] std::size_t table_slabs() const noexcept { return region_bytes_ / slab_bytes_; }

  // New memory reaches the span of a large page at `span`: the span before
  // it, if it was touched in small pages, is gathered; this one is asked for
  // as a large page if a sized run is sure to fill it. The lock is held.
  void enter_span(std::byte* span, gather& gathered) noexcept {
    if (span_ != nullptr && !span_large_) gathered.span = span_;
    span_ = span;
    span_large_ = planned_ >= large_page;
    if (span_large_) {
      madvise(span, large_page, MADV_HUGEPAGE);
      planned_ -= large_page;
    }
  }

  // Maps a region aligned to its size: twice its size is mapped, and the
  // ends beyond the aligned part are unmapped again. The header table is
  // part of the first slab, and counts as reserved with it.
  void map_region(gather& gathered) {
    const std::size_t length = 2 * region_bytes_;
    void* const mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* const begin = static_cast<std::byte*>(mapped);
    std::byte* const aligned = begin + ((region_bytes_ - address(begin) % region_bytes_) % region_bytes_);
    if (aligned != begin) munmap(begin, static_cast<std::size_t>(aligned - begin));
    std::byte* const end = aligned + region_bytes_;
    munmap(end, static_cast<std::size_t>(begin + length - end));
    if (__lsan_register_root_region != nullptr) __lsan_register_root_region(aligned, region_bytes_);
    // The table is the first thing touched in the region's first span.
    enter_span(aligned, gathered);
    region_ = aligned;
    region_end_ = end;
  }

  const std::size_t size_;
  const std::size_t align_;
  const std::size_t slab_bytes_;
  const std::size_t slab_blocks_;
  const std::size_t batch_;
  const std::size_t region_bytes_;

  store_lock lock_;
  std::uint32_t open_[pool_bands] = {};  // per band, 1 + index of the first slab with free blocks
  std::uint32_t whole_ = 0;              // 1 + index of a whole free slab, 0 for none
  std::size_t whole_count_ = 0;
  std::vector<slab_header*> slabs_;
  std::byte* region_ = nullptr;  // the current region's slabs not yet used
  std::byte* region_end_ = nullptr;
  std::byte* span_ = nullptr;  // the large page's span that new memory is reaching
  bool span_large_ = false;    // whether it was asked for as a large page
  std::size_t planned_ = 0;    // new memory that sized runs will fill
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
    pool_run* run;
  };
  std::vector<entry> entries;
  thread_caches() = default;
  thread_caches(const thread_caches&) = delete;
  thread_caches& operator=(const thread_caches&) = delete;
  ~thread_caches() {
    for (const entry& e : entries) e.store->flush(e.caches, *e.run);
  }
};

}  // namespace

void pool_store::start(pool_cache* caches, pool_run& run) {
  if (caches[0].room != 0) return;
  // Made on the thread's first slow call, and destroyed when it ends.
  static thread_local thread_caches owned;
  owned.entries.push_back({this, caches, &run});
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

void* pool_refill(pool_store& store, pool_cache* caches, pool_run& run, std::size_t band) {
  return store.refill(caches, run, band);
}

void pool_plan(pool_store& store, std::size_t count, bool begins) noexcept { store.plan(count, begins); }

void pool_spill(pool_store& store, pool_cache* caches, pool_run& run, std::size_t band, void* block) noexcept {
  store.spill(caches, run, band, block);
}

std::size_t pool_reserved_bytes(pool_store& store) noexcept { return store.reserved(); }

}  // namespace joinery::detail
