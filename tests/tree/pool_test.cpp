// The record pool: blocks are distinct, aligned and reused; blocks move
// safely between threads, whichever thread frees them; a thread that ends
// gives its blocks back; blocks freed in any order come back slab by slab.
// Each test uses a pool size of its own, so figures such as reserved bytes
// are not disturbed by the others.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tree/detail/pool.hpp"
#include "tree/tree.hpp"

namespace joinery::pool_test {
namespace {

// Fills a block with a pattern of its own and checks it back: two live
// blocks that overlapped would spoil each other's pattern.
template <std::size_t Size>
void stamp(void* p, std::uint64_t seal) {
  auto* bytes = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<unsigned char>(seal * 31 + i);
}
template <std::size_t Size>
bool sealed(const void* p, std::uint64_t seal) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < Size; ++i) {
    if (bytes[i] != static_cast<unsigned char>(seal * 31 + i)) return false;
  }
  return true;
}

struct blocks_outcome {
  bool aligned = true;
  bool intact = true;
  bool reused = true;  // the second round took no new slab
};

// Allocates `count` blocks (several slabs' worth for small sizes), checks
// them, frees them all, and allocates as many again.
template <std::size_t Size, std::size_t Align>
blocks_outcome exercise(std::size_t count) {
  using blocks = detail::pool<Size, Align>;
  blocks_outcome outcome;
  std::vector<void*> held(count);
  for (std::size_t i = 0; i < count; ++i) {
    held[i] = blocks::allocate(0);
    outcome.aligned &= reinterpret_cast<std::uintptr_t>(held[i]) % Align == 0;
    stamp<Size>(held[i], i);
  }
  for (std::size_t i = 0; i < count; ++i) outcome.intact &= sealed<Size>(held[i], i);
  for (void* p : held) blocks::deallocate(p, 0);
  const std::size_t reserved = blocks::reserved_bytes();
  for (auto& p : held) {
    p = blocks::allocate(0);
    stamp<Size>(p, 7);
  }
  outcome.reused = blocks::reserved_bytes() == reserved;
  for (void* p : held) blocks::deallocate(p, 0);
  return outcome;
}

TEST(Pool, BlocksAreAlignedDistinctAndReused) {
  struct row {
    const char* pool;
    blocks_outcome outcome;
  };
  const row rows[] = {
      {"24 bytes, 8-aligned", exercise<24, 8>(20'000)},      {"40 bytes, 8-aligned", exercise<40, 8>(20'000)},
      {"48 bytes, 16-aligned", exercise<48, 16>(20'000)},    {"128 bytes, 64-aligned", exercise<128, 64>(5'000)},
      {"256 bytes, 128-aligned", exercise<256, 128>(2'000)}, {"4096 bytes, 4096-aligned", exercise<4096, 4096>(100)},
  };
  for (const row& r : rows) {
    EXPECT_TRUE(r.outcome.aligned) << r.pool;
    EXPECT_TRUE(r.outcome.intact) << r.pool;
    EXPECT_TRUE(r.outcome.reused) << r.pool;
  }
}

// Bands keep their blocks apart while they have their own: a block freed
// into one band is not handed out to another that still has blocks, and the
// bands' batches are cut from the same slabs, so a band costs a batch, not a
// slab of its own.
TEST(Pool, BandsReuseTheirOwnBlocksAndShareSlabs) {
  constexpr std::size_t size = 72;
  using blocks = detail::pool<size, 8>;
  void* first = blocks::allocate(0);
  const std::size_t reserved = blocks::reserved_bytes();
  std::vector<void*> others;
  for (std::size_t band = 1; band < blocks::bands; ++band) others.push_back(blocks::allocate(band));
  // Twelve batches of about 8 KiB fit in two slabs of 64 KiB.
  EXPECT_LE(blocks::reserved_bytes(), 2 * reserved) << "bands took slabs of their own";
  blocks::deallocate(first, 0);
  for (std::size_t band = 1; band < blocks::bands; ++band) {
    void* p = blocks::allocate(band);
    EXPECT_NE(p, first) << "band " << band << " handed out a block freed into band 0";
    blocks::deallocate(p, band);
  }
  EXPECT_EQ(blocks::allocate(0), first);
  blocks::deallocate(first, 0);
  for (std::size_t band = 1; band < blocks::bands; ++band) blocks::deallocate(others[band - 1], band);
}

// Blocks freed in random order, as dropping a large tree frees them, are
// handed out again slab by slab, not strewn over every slab: past the few
// that the thread keeps from its latest frees, a run of two slabs' worth of
// blocks comes from a handful of slabs.
TEST(Pool, BlocksFreedInAnyOrderAreHandedOutSlabBySlab) {
  constexpr std::size_t size = 120;
  using blocks = detail::pool<size, 8>;
  constexpr std::size_t per_slab = blocks::slab_bytes / size;
  std::vector<void*> held(8 * per_slab);
  for (auto& p : held) p = blocks::allocate(0);
  std::shuffle(held.begin(), held.end(), std::mt19937(5));
  for (void* p : held) blocks::deallocate(p, 0);

  for (std::size_t i = 0; i < blocks::batch; ++i) held[i] = blocks::allocate(0);
  std::set<std::uintptr_t> slabs;
  for (std::size_t i = blocks::batch; i < blocks::batch + 2 * per_slab; ++i) {
    held[i] = blocks::allocate(0);
    slabs.insert(reinterpret_cast<std::uintptr_t>(held[i]) / blocks::slab_bytes);
  }
  EXPECT_LE(slabs.size(), 4u);
  for (std::size_t i = 0; i < blocks::batch + 2 * per_slab; ++i) blocks::deallocate(held[i], 0);
}

// A band with no free blocks of its own takes those of the others before
// new memory, so the memory held follows the peak of live blocks, not the sum
// of every band's peak: here the same number of blocks is live in each band
// in turn.
TEST(Pool, BlocksMovingFromBandToBandReuseTheSameMemory) {
  constexpr std::size_t size = 136;
  using blocks = detail::pool<size, 8>;
  constexpr std::size_t live = 20'000;
  std::vector<void*> held(live);
  for (std::size_t band = 0; band < blocks::bands; ++band) {
    for (auto& p : held) p = blocks::allocate(band);
    for (void* p : held) blocks::deallocate(p, band);
  }
  EXPECT_LE(blocks::reserved_bytes(), 2 * live * size);
}

// Threads hand blocks to one another through a shared queue, so that most
// blocks are freed by a thread other than the one that allocated them, and
// are then reused by the freeing thread. Every block carries a seal set by
// its allocator and checked by whoever frees it.
TEST(Pool, BlocksFreedOnAnotherThreadAreReusedSafely) {
  constexpr std::size_t size = 56;
  using blocks = detail::pool<size, 8>;
  struct sealed_block {
    void* p;
    std::uint64_t seal;
    std::size_t band;
  };
  std::mutex lock;
  std::deque<sealed_block> queue;
  constexpr std::size_t threads = 8;
  constexpr int rounds = 20'000;
  std::vector<int> spoiled(threads, 0);
  std::vector<std::thread> workers;
  for (std::size_t id = 0; id < threads; ++id) {
    workers.emplace_back([&, id] {
      for (int round = 0; round < rounds; ++round) {
        const std::uint64_t seal = static_cast<std::uint64_t>(id) << 32 | static_cast<std::uint64_t>(round);
        const std::size_t band = static_cast<std::size_t>(round) % blocks::bands;
        void* p = blocks::allocate(band);
        stamp<size>(p, seal);
        sealed_block taken{nullptr, 0, 0};
        {
          const std::lock_guard<std::mutex> hold(lock);
          queue.push_back({p, seal, band});
          // Keep a backlog, so that blocks wait long enough to change hands.
          if (queue.size() > 1000 || round % 3 == 0) {
            taken = queue.front();
            queue.pop_front();
          }
        }
        if (taken.p != nullptr) {
          spoiled[id] += !sealed<size>(taken.p, taken.seal);
          blocks::deallocate(taken.p, taken.band);
        }
      }
    });
  }
  for (auto& worker : workers) worker.join();
  for (const sealed_block& b : queue) {
    EXPECT_TRUE(sealed<size>(b.p, b.seal));
    blocks::deallocate(b.p, b.band);
  }
  for (std::size_t id = 0; id < threads; ++id) EXPECT_EQ(spoiled[id], 0) << "thread " << id;
}

// Without the flush at thread exit, each ended thread would strand the
// blocks it holds and every new thread would carve fresh ones.
TEST(Pool, AThreadThatEndsGivesItsBlocksBack) {
  constexpr std::size_t size = 88;
  using blocks = detail::pool<size, 8>;
  const auto churn = [] {
    // Every band, so that each band's cache must be given back.
    for (std::size_t band = 0; band < blocks::bands; ++band) {
      std::vector<void*> held(3 * blocks::batch + 1);
      for (auto& p : held) p = blocks::allocate(band);
      for (void* p : held) blocks::deallocate(p, band);
    }
  };
  // The first few threads settle how many blocks the bands' caches hold
  // between them.
  for (int i = 0; i < 3; ++i) std::thread(churn).join();
  const std::size_t reserved = blocks::reserved_bytes();
  for (int i = 0; i < 200; ++i) std::thread(churn).join();
  EXPECT_EQ(blocks::reserved_bytes(), reserved);
}

// When the system refuses to map more memory, allocation throws
// std::bad_alloc, as operator new does, rather than handing out a block of
// a mapping that failed. Run in a child process with its address space
// capped; AddressSanitizer reserves far more than any such cap.
#if !defined(JOINERY_ADDRESS_SANITIZER)
// Exits with 0 once allocation throws std::bad_alloc, with 1 if it never
// does.
[[noreturn]] void allocate_until_refused() {
  constexpr std::size_t size = 4096;
  using blocks = detail::pool<size, size>;
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const auto cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
  const rlimit limit{cap, cap};
  setrlimit(RLIMIT_AS, &limit);
  try {
    // Far more than the cap allows; each block is touched, as a record is.
    for (int i = 0; i < 1 << 18; ++i) std::memset(blocks::allocate(0), 1, size);
  } catch (const std::bad_alloc&) {
    std::_Exit(0);
  }
  std::_Exit(1);
}

TEST(Pool, AMappingRefusedThrowsBadAlloc) { EXPECT_EXIT(allocate_until_refused(), ::testing::ExitedWithCode(0), ""); }
#endif

// A thread_local made before the pool's own is destroyed after it: its
// blocks are freed, and one more is allocated, once the thread's cache is
// gone.
TEST(Pool, BlocksFreedAfterTheThreadCacheIsGoneAreKept) {
  constexpr std::size_t size = 104;
  using blocks = detail::pool<size, 8>;
  struct late_holder {
    std::vector<void*> held;
    ~late_holder() {
      held.push_back(blocks::allocate(0));
      for (void* p : held) blocks::deallocate(p, 0);
    }
  };
  const auto run = [] {
    thread_local late_holder late;
    for (std::size_t i = 0; i < 2 * blocks::batch + 3; ++i) late.held.push_back(blocks::allocate(0));
  };
  std::thread(run).join();
  const std::size_t reserved = blocks::reserved_bytes();
  for (int i = 0; i < 100; ++i) std::thread(run).join();
  EXPECT_EQ(blocks::reserved_bytes(), reserved);
}

// Keys of several sizes and alignments, in trees built on one thread and
// changed and dropped on others.
struct alignas(64) wide_key {
  int value;
  auto operator<=>(const wide_key&) const = default;
};
struct bulky_key {
  std::array<std::int64_t, 24> words;
  // Word by word: libc++ 14 has no <=> for std::array.
  friend std::strong_ordering operator<=>(const bulky_key& a, const bulky_key& b) {
    for (std::size_t i = 0; i < a.words.size(); ++i) {
      if (a.words[i] != b.words[i]) return a.words[i] <=> b.words[i];
    }
    return std::strong_ordering::equal;
  }
  friend bool operator==(const bulky_key&, const bulky_key&) = default;
};

template <class Key>
Key key_of(int i);
template <>
int key_of<int>(int i) {
  return i;
}
template <>
std::int64_t key_of<std::int64_t>(int i) {
  return std::int64_t{i} << 33;
}
template <>
std::string key_of<std::string>(int i) {
  return "a key long enough to live on the heap " + std::to_string(100000 + i);
}
template <>
wide_key key_of<wide_key>(int i) {
  return {i};
}
template <>
bulky_key key_of<bulky_key>(int i) {
  bulky_key k{};
  k.words[0] = i;
  k.words[23] = -i;
  return k;
}

template <class Key>
class PooledRecords : public ::testing::Test {};
// A key type for each size of record: 32 bytes (int, or any key of 4 bytes
// or fewer), 40, 64, 192 (aligned to 64 bytes) and 224.
using key_types = ::testing::Types<int, std::int64_t, std::string, wide_key, bulky_key>;
TYPED_TEST_SUITE(PooledRecords, key_types);

// Every record of `t` sits at an address aligned for its type.
template <class Key>
bool records_aligned(const tree<Key>& t) {
  using record = typename tree<Key>::record;
  std::vector<const record*> pending{t.get()};
  while (!pending.empty()) {
    const record* at = pending.back();
    pending.pop_back();
    if (at == nullptr) continue;
    if (reinterpret_cast<std::uintptr_t>(at) % alignof(record) != 0) return false;
    pending.push_back(at->left.get());
    pending.push_back(at->right.get());
  }
  return true;
}

TYPED_TEST(PooledRecords, TreesAreSharedChangedAndDroppedAcrossThreads) {
  using Key = TypeParam;
  constexpr int n = 600;
  tree<Key> base;
  for (int i = 0; i < n; ++i) base = add(key_of<Key>(i), base);
  ASSERT_TRUE(records_aligned(base));
  const std::vector<Key> before = elements(base);

  std::vector<tree<Key>> results(6);
  std::vector<std::thread> threads;
  for (std::size_t id = 0; id < results.size(); ++id) {
    threads.emplace_back([&base, &results, id] {
      tree<Key> mine = base;
      for (int round = 0; round < 300; ++round) {
        mine = remove(key_of<Key>((round * 7 + static_cast<int>(id)) % n), add(key_of<Key>(n + round), mine));
      }
      results[id] = mine;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(elements(base), before);
  // Dropped here, on the main thread, from records made on the others.
  for (tree<Key>& t : results) {
    EXPECT_TRUE(records_aligned(t));
    t = tree<Key>{};
  }
}

// The case that makes that bound matter: a tall chain made with `node`,
// whose records lie nearly all in the top band, is dropped, and then a
// balanced set of as many keys is built, whose records lie in the low bands.
TEST(PooledRecords, AChainDroppedLeavesItsMemoryToTheSetBuiltAfterIt) {
#if defined(JOINERY_ADDRESS_SANITIZER)
  GTEST_SKIP() << "records bypass the pool under AddressSanitizer";
#endif
  using key = std::array<std::int32_t, 13>;  // a record size of its own
  using blocks = pooled::blocks<tree<key>::record>;
  constexpr int n = 100'000;
  {
    tree<key> chain;
    for (int i = 0; i < n; ++i) chain = node(std::move(chain), key{i}, tree<key>{});
  }
  const std::size_t after_chain = blocks::reserved_bytes();
  tree<key> set;
  for (int i = 0; i < n; ++i) set = add(key{i}, std::move(set));
  EXPECT_LE(blocks::reserved_bytes(), after_chain + after_chain / 4);
}

// The memory figure rests on this: an int key and its count share the
// word between the key and the right link, making 32 bytes.
}  // namespace
}  // namespace joinery::pool_test
