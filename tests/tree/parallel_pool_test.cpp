// The record pool under many workers: blocks allocated on one thread and
// freed on another, round after round, stay intact and the memory taken
// stays within the pool's bound (the peak of live blocks, plus what each
// thread may keep); trees made by the parallel forms and dropped on other
// workers reuse the same memory round after round.
#include <gtest/gtest.h>
#include <oneapi/tbb/info.h>

#include <barrier>
#include <cstddef>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "sanitized.hpp"
#include "tree/detail/pool.hpp"
#include "tree/parallel.hpp"

namespace joinery::parallel_pool_test {
namespace {

// What one thread of the pool may keep beside the live blocks: per band,
// its latest frees and what it took from the store; and the slab it carves
// new blocks from.
template <class Blocks>
constexpr std::size_t kept_per_thread(std::size_t size) {
  return Blocks::bands * (detail::pool_cache::freed_room + Blocks::batch) * size + Blocks::slab_bytes;
}

std::size_t workers() {
  const auto cores = static_cast<std::size_t>(oneapi::tbb::info::default_concurrency());
  return cores < 16 ? 16 : cores;
}

// Each thread allocates its share of blocks in every band, the next thread
// checks and frees them, and so on for many rounds.
TEST(PoolUnderManyWorkers, BlocksMadeOnOneThreadAndFreedOnAnotherStayIntactAndBounded) {
#if defined(JOINERY_ADDRESS_SANITIZER)
  GTEST_SKIP() << "records bypass the pool under AddressSanitizer";
#endif
  constexpr std::size_t size = 48;
  using blocks = detail::pool<size, 16>;
  const std::size_t threads = workers();
  constexpr std::size_t per_thread = 3000;
  constexpr int rounds = 40;
  std::vector<std::vector<void*>> made(threads);
  std::vector<int> spoiled(threads, 0);
  std::barrier sync(static_cast<std::ptrdiff_t>(threads));
  std::vector<std::thread> running;
  for (std::size_t id = 0; id < threads; ++id) {
    running.emplace_back([&, id] {
      std::mt19937_64 random(id);
      for (int round = 0; round < rounds; ++round) {
        auto& mine = made[id];
        for (std::size_t i = 0; i < per_thread; ++i) {
          const std::size_t band = random() % blocks::bands;
          auto* block = static_cast<std::uint64_t*>(blocks::allocate(band));
          // The block's own address, its band and this round.
          block[0] = reinterpret_cast<std::uintptr_t>(block);
          block[1] = band;
          block[size / 8 - 1] = static_cast<std::uint64_t>(round);
          mine.push_back(block);
        }
        sync.arrive_and_wait();
        auto& theirs = made[(id + 1) % threads];
        for (void* p : theirs) {
          const auto* block = static_cast<const std::uint64_t*>(p);
          if (block[0] != reinterpret_cast<std::uintptr_t>(block) || block[size / 8 - 1] != std::uint64_t(round)) {
            ++spoiled[id];
          }
          blocks::deallocate(p, static_cast<std::size_t>(block[1]));
        }
        theirs.clear();
        sync.arrive_and_wait();
      }
    });
  }
  for (auto& thread : running) thread.join();
  for (std::size_t id = 0; id < threads; ++id) EXPECT_EQ(spoiled[id], 0) << "thread " << id;
  const std::size_t live_peak = threads * per_thread * size;
  const std::size_t bound = live_peak + threads * kept_per_thread<blocks>(size) + 2 * blocks::slab_bytes;
  EXPECT_LE(blocks::reserved_bytes(), bound) << live_peak;
}

// Unions made on every worker, dropped on whichever worker takes them:
// after the first rounds the pool has all the memory it needs.
TEST(PoolUnderManyWorkers, ParallelResultsDroppedOnOtherWorkersReuseTheirMemory) {
#if defined(JOINERY_ADDRESS_SANITIZER)
  GTEST_SKIP() << "records bypass the pool under AddressSanitizer";
#endif
  using set = tree<std::int64_t>;
  using blocks = pooled::blocks<set::record>;
  std::mt19937_64 random(4);
  set a;
  set b;
  const int n = testing::unless_sanitized(100000, 25000);
  for (int i = 0; i < n; ++i) a = add(static_cast<std::int64_t>(random() % (10 * n)), std::move(a));
  for (int i = 0; i < n; ++i) b = add(static_cast<std::int64_t>(random() % (10 * n)), std::move(b));
  const std::size_t expected = union_(a, b).size();
  std::size_t settled = 0;
  for (int round = 0; round < testing::unless_sanitized(12, 6); ++round) {
    std::vector<set> results(8);
    // Through the forks of the parallel forms, which ThreadSanitizer can
    // follow, rather than oneTBB's own loops.
    auto make = [&](std::size_t i) { results[i] = union_(execution::par, a, b); };
    detail::for_each_index(0, results.size(), make, detail::fork_budget::for_keys(results.size()));
    for (const set& r : results) ASSERT_EQ(r.size(), expected);
    auto drop = [&](std::size_t i) { results[i] = set{}; };
    detail::for_each_index(0, results.size(), drop, detail::fork_budget::for_keys(results.size()));
    if (round == 3) settled = blocks::reserved_bytes();
  }
  // Builds take whole or fresh slabs before scattered blocks, so the first
  // rounds leave slabs part used that later rounds fill: the pool settles
  // within about a fifth above its fourth round (it stays there over a
  // hundred rounds), where memory that no later round reused would grow by
  // a round's results, most of the pool, every round.
  EXPECT_LE(blocks::reserved_bytes(), settled + settled / 4 + workers() * kept_per_thread<blocks>(sizeof(set::record)));
}

}  // namespace
}  // namespace joinery::parallel_pool_test
