// Drawing random trees into a file, beside writing the same number of bytes
// with fwrite in 64 KiB blocks, in the same process.
//
// For each n in {10^4, 10^5, 10^6} two benchmarks are registered:
//   draw_N/ours  draw(decimal, file, t) for a tree of n random int64 keys
//                built with add; bytes/s is the document's size over the time;
//                `peak_bytes_per_node` is the most heap that draw held at once
//                (live bytes above what was held when it started, measured by
//                the counting operator new below) divided by n, and
//                `allocations_per_node` the number of allocations it made.
//   draw_N/std   fwrite of as many bytes as draw_N/ours wrote, in 64 KiB
//                blocks, fopen to fclose; `draw_share` is draw's bytes/s as a
//                share of this one (the target is at least 0.25).
// `target` on the ours side is the largest time ratio ours/std that meets
// that share, as the repository's benchmark script reads it.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "draw/draw.hpp"
#include "tree/tree.hpp"

// ------------------------------------------------------------ heap counting

namespace {

// Counting is switched on around each draw only; the benchmark is single
// threaded, so plain variables suffice. A block freed while counting lowers
// the live figure whenever it was allocated, which is what the process's
// footprint does too.
bool counting = false;
std::int64_t live_bytes = 0;
std::int64_t peak_bytes = 0;
std::uint64_t allocations = 0;

void* allocate(std::size_t n, std::size_t alignment) {
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(n == 0 ? 1 : n)
                : std::aligned_alloc(alignment, (std::max<std::size_t>(n, 1) + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  if (counting) {
    // The usable size plus the chunk header is what the block takes.
    live_bytes += static_cast<std::int64_t>(malloc_usable_size(p) + sizeof(std::size_t));
    peak_bytes = std::max(peak_bytes, live_bytes);
    ++allocations;
  }
  return p;
}

void deallocate(void* p) noexcept {
  if (p == nullptr) return;
  if (counting) live_bytes -= static_cast<std::int64_t>(malloc_usable_size(p) + sizeof(std::size_t));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n, 0); }
void* operator new[](std::size_t n) { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { deallocate(p); }
void operator delete[](void* p) noexcept { deallocate(p); }
void operator delete(void* p, std::size_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { deallocate(p); }
void operator delete(void* p, std::align_val_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::align_val_t) noexcept { deallocate(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { deallocate(p); }

// ------------------------------------------------------------ workloads

namespace {

using key_tree = joinery::tree<std::int64_t>;

constexpr std::size_t block_size = 64 * 1024;

// The splitmix64 sequence: distinct keys over the whole int64 range, so
// labels are up to 20 bytes long and about half of them negative.
std::int64_t next_key(std::uint64_t& state) noexcept {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return static_cast<std::int64_t>(z ^ (z >> 31));
}

// Built once per size and kept for the whole run, outside every measurement.
const key_tree& random_tree(std::size_t n) {
  static std::map<std::size_t, key_tree> made;
  auto [at, fresh] = made.try_emplace(n);
  if (fresh) {
    std::uint64_t state = 20'260'101;
    for (std::size_t i = 0; i < n; ++i) at->second = joinery::add(next_key(state), at->second);
  }
  return at->second;
}

std::string scratch_file(const char* what) {
  return (std::filesystem::temp_directory_path() /
          ("joinery-draw-bench-" + std::to_string(::getpid()) + "-" + what + ".svg"))
      .string();
}

struct drawn {
  std::uintmax_t bytes = 0;
  double bytes_per_second = 0;
};
std::map<std::size_t, drawn> drawings;

void draw_ours(benchmark::State& state, std::size_t n) {
  const key_tree& t = random_tree(n);
  const std::string file = scratch_file("draw");
  const auto decimal = [](std::int64_t k) { return std::to_string(k); };
  std::int64_t peak = 0;
  std::uint64_t made = 0;
  for (auto _ : state) {
    live_bytes = peak_bytes = 0;
    allocations = 0;
    counting = true;
    joinery::drawing::draw(decimal, file, t);
    counting = false;
    peak = std::max(peak, peak_bytes);
    made = allocations;
  }
  const std::uintmax_t bytes = std::filesystem::file_size(file);
  std::filesystem::remove(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["peak_bytes_per_node"] = static_cast<double>(peak) / static_cast<double>(n);
  state.counters["allocations_per_node"] = static_cast<double>(made) / static_cast<double>(n);
  state.counters["document_bytes"] = static_cast<double>(bytes);
  state.counters["target"] = 4.0;
  drawings[n].bytes = bytes;
}

// The size of the document for n keys: what the ours side found, or, when
// the baseline happens to run first (repetitions are interleaved at
// random), one drawing made here, outside any measurement.
std::uintmax_t document_size(std::size_t n) {
  drawn& known = drawings[n];
  if (known.bytes == 0) {
    const std::string file = scratch_file("size");
    joinery::drawing::draw([](std::int64_t k) { return std::to_string(k); }, file, random_tree(n));
    known.bytes = std::filesystem::file_size(file);
    std::filesystem::remove(file);
  }
  return known.bytes;
}

void fwrite_baseline(benchmark::State& state, std::size_t n) {
  const std::uintmax_t bytes = document_size(n);
  const std::string file = scratch_file("fwrite");
  const std::vector<char> block(block_size, 'x');
  for (auto _ : state) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
      state.SkipWithError("cannot open the scratch file");
      break;
    }
    for (std::uintmax_t left = bytes; left > 0;) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block_size));
      if (std::fwrite(block.data(), 1, chunk, out) != chunk) {
        state.SkipWithError("fwrite failed");
        break;
      }
      left -= chunk;
    }
    std::fclose(out);
  }
  std::filesystem::remove(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["document_bytes"] = static_cast<double>(bytes);
}

// The ours side stores its throughput here when it finishes, so that a std
// side reported after it can state the share (scripts/bench computes the
// ratios from the medians in any case).
class share_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const double per_second = static_cast<double>(run.counters["document_bytes"].value) / seconds;
      const std::size_t n = name.find("draw_1e4") == 0 ? 10'000 : name.find("draw_1e5") == 0 ? 100'000 : 1'000'000;
      if (name.find("/ours") != std::string::npos) {
        drawings[n].bytes_per_second = per_second;
      } else if (drawings[n].bytes_per_second > 0) {
        run.counters["draw_share"] = drawings[n].bytes_per_second / per_second;
      }
    }
    ConsoleReporter::ReportRuns(shown);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    std::size_t n;
    // Fixed, so that repetitions interleaved at random all run as many
    // (Google Benchmark refuses to aggregate repetitions whose counts differ).
    int iterations;
  } sizes[] = {{"draw_1e4", 10'000, 40}, {"draw_1e5", 100'000, 5}, {"draw_1e6", 1'000'000, 2}};
  for (const auto& size : sizes) {
    const std::size_t n = size.n;
    auto* ours = benchmark::RegisterBenchmark((std::string(size.name) + "/ours").c_str(),
                                              [n](benchmark::State& state) { draw_ours(state, n); });
    auto* baseline = benchmark::RegisterBenchmark((std::string(size.name) + "/std").c_str(),
                                                  [n](benchmark::State& state) { fwrite_baseline(state, n); });
    for (auto* b : {ours, baseline}) {
      b->Unit(benchmark::kMillisecond)->UseRealTime();
      b->Iterations(size.iterations);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  share_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
