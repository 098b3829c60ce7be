// What every benchmark program shares: fixed-seed keys, the pairing of a
// workload with its standard-library baseline, and the memory count.
//
// A workload is registered as two benchmarks, `NAME/ours` and `NAME/std`,
// in the same program, so that both are measured in one run on one
// machine state; `scripts/bench` reads the medians and prints ours/std.
// The `ours` half carries its target ratio as the counter `target`; a
// memory workload reports `bytes_per_node` instead, with the target in
// bytes as `target_bytes`.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace joinery::bench {

inline constexpr std::size_t million = 1'000'000;

// The splitmix64 sequence from `seed`: its mixing step is a bijection and
// its state steps by an odd constant, so the first 2^64 keys it yields are
// distinct, and no set needs deduplicating.
class key_stream {
 public:
  explicit key_stream(std::uint64_t seed) : state_(seed * 0xD1B54A32D192ED03u) {}

  std::int64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<std::int64_t>(z ^ (z >> 31));
  }

  std::vector<std::int64_t> take(std::size_t n) {
    std::vector<std::int64_t> keys(n);
    for (auto& key : keys) key = next();
    return keys;
  }

 private:
  std::uint64_t state_;
};

// Destroys a result with the clock stopped, so that a workload times the
// making of its result and not its release.
template <class T>
void discard(benchmark::State& state, T& result) {
  state.PauseTiming();
  result = T{};
  state.ResumeTiming();
}

// Bytes that malloc has handed out (chunk headers and mmapped blocks
// included), and the resident set of memory that no file backs; differences
// of these before and after building a structure are what it really costs.
// (Pages of the program's code that the build runs for the first time are
// resident too, but cost nothing per node, and are not counted.)
struct heap_reading {
  std::size_t allocated = 0;
  std::size_t resident = 0;
};

inline heap_reading read_heap() {
  const struct mallinfo2 info = mallinfo2();
  std::size_t pages = 0;
  std::size_t resident_pages = 0;
  std::size_t file_pages = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident_pages >> file_pages;
  return {info.uordblks + info.hblkhd, (resident_pages - file_pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))};
}

// Bytes per item that `build()` costs, as (allocated, resident), measured
// in a child process so that neither figure depends on memory that earlier
// work freed and left in the allocator. `build` returns what it made and
// `items` says how many nodes that holds. `held_elsewhere()` gives the
// bytes that an allocator of the structure's own has taken from the system
// beside malloc; they count as allocated.
template <class Build, class Held = std::size_t (*)()>
std::pair<double, double> bytes_per_item(
    Build build, std::size_t items, Held held_elsewhere = [] { return std::size_t{0}; }) {
  int channel[2];
  if (pipe(channel) != 0) return {-1, -1};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    heap_reading before = read_heap();
    before.allocated += held_elsewhere();
    auto built = build();
    heap_reading after = read_heap();
    after.allocated += held_elsewhere();
    benchmark::DoNotOptimize(built);
    const double figures[2] = {static_cast<double>(after.allocated - before.allocated) / items,
                               static_cast<double>(after.resident - before.resident) / items};
    const bool sent = write(channel[1], figures, sizeof figures) == sizeof figures;
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  double figures[2] = {-1, -1};
  const bool received = child > 0 && read(channel[0], figures, sizeof figures) == sizeof figures;
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return received ? std::pair{figures[0], figures[1]} : std::pair{-1.0, -1.0};
}

// How many times each half of a workload runs per repetition. Fixed, not
// left to Google Benchmark: with repetitions interleaved at random it would
// choose afresh for each one, and it refuses to aggregate repetitions whose
// counts differ. Chosen so that each repetition takes a good part of a
// second.
struct iterations {
  int ours = 1;
  int baseline = 1;
};

// Registers `NAME/ours` and `NAME/std`. Each function is a whole benchmark
// body (it runs the `for (auto _ : state)` loop itself).
template <class Ours, class Baseline>
void workload(const std::string& name, double target, Ours ours, Baseline baseline, iterations runs = {}) {
  benchmark::RegisterBenchmark((name + "/ours").c_str(),
                               [ours, target](benchmark::State& state) {
                                 ours(state);
                                 state.counters["target"] = target;
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(runs.ours);
  benchmark::RegisterBenchmark((name + "/std").c_str(), baseline)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(runs.baseline);
}

// Reports a measured size per node, with the target (or 0 for none).
inline void report_bytes(benchmark::State& state, std::pair<double, double> bytes, double target_bytes) {
  state.counters["bytes_per_node"] = bytes.first;
  state.counters["rss_bytes_per_node"] = bytes.second;
  if (target_bytes > 0) state.counters["target_bytes"] = target_bytes;
}

}  // namespace joinery::bench
