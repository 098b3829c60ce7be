// Single-key updates against std::set: building a set by insertions one by
// one, and removing every key in random order. Keys are int64_t from
// fixed-seed streams. The set goes to each update handed over,
// t = add(k, std::move(t)), as a program that keeps no older version does.
// Every result is destroyed with the clock stopped, in both halves.
//
// Removal starts, on both sides, from a set built by random insertions
// with the clock stopped: ours by `add`, std::set by `insert`, each made
// afresh for every run rather than copied from a prepared one, so that
// neither side erases from nodes laid out in the order of a copy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "measure.hpp"
#include "tree/tree.hpp"

namespace joinery::bench {
namespace {

using key = std::int64_t;
using set = tree<key>;
using std_set = std::set<key>;

set built_by_insertions(const std::vector<key>& keys) {
  set t;
  for (key k : keys) t = add(k, std::move(t));
  return t;
}

std_set std_built_by_insertions(const std::vector<key>& keys) {
  std_set s;
  for (key k : keys) s.insert(k);
  return s;
}

void register_build(std::size_t n, double target, iterations runs) {
  const std::vector<key> order = key_stream(n).take(n);
  workload(
      "insert_" + std::to_string(n), target,
      [order](benchmark::State& state) {
        for (auto _ : state) {
          set t = built_by_insertions(order);
          benchmark::DoNotOptimize(t.get());
          discard(state, t);
        }
      },
      [order](benchmark::State& state) {
        for (auto _ : state) {
          std_set s = std_built_by_insertions(order);
          benchmark::DoNotOptimize(s.size());
          discard(state, s);
        }
      },
      runs);
}

void register_removal(std::size_t n, double target) {
  const std::vector<key> insertion = key_stream(n + 1).take(n);
  std::vector<key> removal = insertion;
  std::shuffle(removal.begin(), removal.end(), std::mt19937_64(n));
  workload(
      "remove_all_" + std::to_string(n), target,
      [insertion, removal](benchmark::State& state) {
        for (auto _ : state) {
          state.PauseTiming();
          set t = built_by_insertions(insertion);
          state.ResumeTiming();
          for (key k : removal) t = remove(k, std::move(t));
          benchmark::DoNotOptimize(t.get());
        }
      },
      [insertion, removal](benchmark::State& state) {
        for (auto _ : state) {
          state.PauseTiming();
          std_set s = std_built_by_insertions(insertion);
          state.ResumeTiming();
          for (key k : removal) s.erase(k);
          benchmark::DoNotOptimize(s.size());
        }
      });
}

}  // namespace
}  // namespace joinery::bench

int main(int argc, char** argv) {
  joinery::bench::register_build(10'000, 1.5, {200, 200});
  joinery::bench::register_build(100'000, 1.5, {20, 20});
  joinery::bench::register_build(joinery::bench::million, 0.9, {2, 2});
  joinery::bench::register_removal(joinery::bench::million, 1.0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
