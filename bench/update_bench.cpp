// Single-key updates against std::set: building a set by insertions one by
// one, and removing every key in random order, at 10^4, 10^5 and 10^6
// keys. Keys are int64_t from fixed-seed streams. The persistent set goes
// to each update handed over, t = add(k, std::move(t)), as a program that
// keeps no older version does; the transient set (`transient_insert_N`,
// `transient_erase_N`) is changed in place. Every result is destroyed with
// the clock stopped, in both halves.
//
// Removal starts, on both sides, from a set built by random insertions
// with the clock stopped: ours by `add` (or by the transient's inserts,
// for its erase), std::set by `insert`, each made afresh for every run
// rather than copied from a prepared one, so that neither side erases from
// nodes laid out in the order of a copy.
//
// `inter_N` and `diff_N` are the intersection and the difference of two
// sets of N keys that share half of them, against std::set_intersection
// and std::set_difference into a std::set (the linear merge).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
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

set::transient transient_by_insertions(const std::vector<key>& keys) {
  set::transient t;
  for (key k : keys) t.insert(k);
  return t;
}

void register_transient_build(std::size_t n, double target, iterations runs) {
  const std::vector<key> order = key_stream(n).take(n);
  workload(
      "transient_insert_" + std::to_string(n), target,
      [order](benchmark::State& state) {
        for (auto _ : state) {
          set t = transient_by_insertions(order).persistent();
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

void register_removal(std::size_t n, double target, iterations runs = {}) {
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
      },
      runs);
}

void register_transient_removal(std::size_t n, double target, iterations runs = {}) {
  const std::vector<key> insertion = key_stream(n + 1).take(n);
  std::vector<key> removal = insertion;
  std::shuffle(removal.begin(), removal.end(), std::mt19937_64(n));
  workload(
      "transient_erase_" + std::to_string(n), target,
      [insertion, removal](benchmark::State& state) {
        for (auto _ : state) {
          state.PauseTiming();
          set::transient t = transient_by_insertions(insertion);
          state.ResumeTiming();
          for (key k : removal) t.erase(k);
          benchmark::DoNotOptimize(t.size());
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
      },
      runs);
}

// Two sets of n keys sharing half of them, built by insertions.
struct pair_of_sets {
  set a, b;
  std_set std_a, std_b;

  explicit pair_of_sets(std::size_t n) {
    key_stream stream(n + 2);
    const std::vector<key> a_keys = stream.take(n);
    std::vector<key> b_keys(a_keys.begin() + static_cast<std::ptrdiff_t>(n / 2), a_keys.end());
    const std::vector<key> b_only = stream.take(n / 2);
    b_keys.insert(b_keys.end(), b_only.begin(), b_only.end());
    std::shuffle(b_keys.begin(), b_keys.end(), std::mt19937_64(n));
    a = built_by_insertions(a_keys);
    b = built_by_insertions(b_keys);
    std_a = std_built_by_insertions(a_keys);
    std_b = std_built_by_insertions(b_keys);
  }
};

template <class Ours, class Merge>
void register_algebra(const char* name, std::size_t n, double target, Ours ours, Merge merge, iterations runs) {
  const auto sets = std::make_shared<const pair_of_sets>(n);
  workload(
      std::string(name) + "_" + std::to_string(n), target,
      [sets, ours](benchmark::State& state) {
        for (auto _ : state) {
          set result = ours(sets->a, sets->b);
          benchmark::DoNotOptimize(result.get());
          discard(state, result);
        }
      },
      [sets, merge](benchmark::State& state) {
        for (auto _ : state) {
          std_set result;
          merge(sets->std_a.begin(), sets->std_a.end(), sets->std_b.begin(), sets->std_b.end(),
                std::inserter(result, result.end()));
          benchmark::DoNotOptimize(result.size());
          discard(state, result);
        }
      },
      runs);
}

}  // namespace
}  // namespace joinery::bench

int main(int argc, char** argv) {
  using namespace joinery::bench;
  using std_iterator = std_set::const_iterator;
  using std_inserter = std::insert_iterator<std_set>;
  register_build(10'000, 2.5, {200, 200});
  register_build(100'000, 2.5, {20, 20});
  register_build(million, 0.9, {2, 2});
  register_removal(10'000, 2.5, {200, 200});
  register_removal(100'000, 2.5, {20, 20});
  register_removal(million, 1.0);
  register_transient_build(10'000, 1.2, {200, 200});
  register_transient_build(100'000, 1.2, {20, 20});
  register_transient_build(million, 1.0, {2, 2});
  register_transient_removal(10'000, 1.2, {200, 200});
  register_transient_removal(100'000, 1.2, {20, 20});
  register_transient_removal(million, 1.0);
  register_algebra("inter", 10'000, 1.0, [](const set& x, const set& y) { return inter(x, y); },
                   std::set_intersection<std_iterator, std_iterator, std_inserter>, {400, 400});
  register_algebra("diff", 10'000, 1.0, [](const set& x, const set& y) { return diff(x, y); },
                   std::set_difference<std_iterator, std_iterator, std_inserter>, {400, 400});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
