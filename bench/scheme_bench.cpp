// Every balancing scheme on the same workloads, beside AVL and std::set in
// one run: insertion, removal, union, intersection, look-up and memory per
// key, with int64_t keys from fixed-seed streams and n a million. Each
// workload is registered once per scheme as `OP@SCHEME`, with std::set's
// same work as its baseline, so that scripts/bench prints each scheme's
// ratio to std::set and, beside it, to AVL's of the same run. A scheme is
// one row of the table below.
//
// The fixtures are those of tree_bench: two n-key sets sharing half their
// keys, built by insertion; half the look-ups are of present keys; the
// removal takes half the keys, in random order, from a copy of the first
// set. Every result is destroyed with the clock stopped, in both halves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "measure.hpp"
#include "tree/red_black/red_black.hpp"
#include "tree/treap/treap.hpp"
#include "tree/tree.hpp"
#include "tree/weight_balanced/weight_balanced.hpp"

namespace joinery::bench {
namespace {

using key = std::int64_t;
using std_set = std::set<key>;

// The keys every workload reads, drawn once.
struct keys {
  std::vector<key> a;         // n keys, in the order they are drawn
  std::vector<key> b;         // n keys: the second half of `a`, then n/2 new ones, shuffled
  std::vector<key> lookups;   // n keys: the even-numbered of `a` and n/2 new ones, shuffled
  std::vector<key> removals;  // n/2 keys: the odd-numbered of `a`, shuffled

  keys() {
    key_stream stream(1);
    a = stream.take(million);
    b.assign(a.begin() + million / 2, a.end());
    const std::vector<key> b_only = stream.take(million / 2);
    b.insert(b.end(), b_only.begin(), b_only.end());
    std::mt19937_64 shuffle(2);
    std::shuffle(b.begin(), b.end(), shuffle);
    for (std::size_t i = 0; i < million; i += 2) lookups.push_back(a[i]);
    const std::vector<key> misses = stream.take(million / 2);
    lookups.insert(lookups.end(), misses.begin(), misses.end());
    std::shuffle(lookups.begin(), lookups.end(), shuffle);
    for (std::size_t i = 1; i < million; i += 2) removals.push_back(a[i]);
    std::shuffle(removals.begin(), removals.end(), shuffle);
  }
};

const keys& drawn() {
  static const keys k;
  return k;
}

template <class Set>
Set by_insertion(const std::vector<key>& keys) {
  Set t;
  for (key k : keys) t = add(k, std::move(t));
  return t;
}

// The two sets of a scheme, built on first use.
template <class Set>
struct sets {
  Set a = by_insertion<Set>(drawn().a);
  Set b = by_insertion<Set>(drawn().b);
};

template <class Set>
const sets<Set>& of() {
  static const sets<Set> built;
  return built;
}

const std_set& std_a() {
  static const std_set s(drawn().a.begin(), drawn().a.end());
  return s;
}
const std_set& std_b() {
  static const std_set s(drawn().b.begin(), drawn().b.end());
  return s;
}

// Bytes per key of an n-key set built by insertion, measured once, in a
// process of its own, with the pool's reserved bytes counted.
template <class Set>
std::pair<double, double> memory_of() {
  using blocks = pooled::blocks<typename Set::record>;
  static const auto figures =
      bytes_per_item([] { return by_insertion<Set>(key_stream(3).take(million)); }, million, &blocks::reserved_bytes);
  return figures;
}

std::pair<double, double> std_memory() {
  static const auto figures = bytes_per_item(
      [] {
        const std::vector<key> k = key_stream(3).take(million);
        return std_set(k.begin(), k.end());
      },
      million);
  return figures;
}

// Registers `NAME/ours` and `NAME/std` as `workload` does, with the ratio
// to AVL's of the same workload that the scheme should keep within, as the
// counter `target_vs_avl` (none when 0).
template <class Ours, class Baseline>
void scheme_workload(const std::string& name, double target, double target_vs_avl, Ours ours, Baseline baseline) {
  workload(
      name, target,
      [ours, target_vs_avl](benchmark::State& state) {
        ours(state);
        if (target_vs_avl > 0) state.counters["target_vs_avl"] = target_vs_avl;
      },
      baseline);
}

// The workloads of one scheme, with their targets against std::set (those
// of the same workloads in tree_bench) and against AVL: every scheme's
// union within 1.3 times AVL's, and the look-ups of the weight-balanced
// trees and of treaps within 1.2 times. Fixtures are made before each
// clock starts.
template <class Set>
void register_scheme(const std::string& scheme, double mem_vs_avl) {
  const std::string at = "@" + scheme;
  benchmark::RegisterBenchmark(("memory" + at + "/ours").c_str(), [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(memory_of<Set>());
    report_bytes(state, memory_of<Set>(), 40);
    state.counters["record_bytes"] = sizeof(typename Set::record);
  })->Iterations(1);
  benchmark::RegisterBenchmark(("memory" + at + "/std").c_str(), [](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std_memory());
    report_bytes(state, std_memory(), 0);
  })->Iterations(1);

  scheme_workload(
      "insert" + at, 2.0, 0,
      [](benchmark::State& state) {
        const auto& keys = drawn().a;
        for (auto _ : state) {
          Set t = by_insertion<Set>(keys);
          benchmark::DoNotOptimize(t.get());
          discard(state, t);
        }
      },
      [](benchmark::State& state) {
        const auto& keys = drawn().a;
        for (auto _ : state) {
          std_set s;
          for (key k : keys) s.insert(k);
          benchmark::DoNotOptimize(s.size());
          discard(state, s);
        }
      });

  scheme_workload(
      "remove" + at, 2.0, 0,
      [](benchmark::State& state) {
        const Set& a = of<Set>().a;
        const auto& removals = drawn().removals;
        for (auto _ : state) {
          Set t = a;
          for (key k : removals) t = remove(k, std::move(t));
          benchmark::DoNotOptimize(t.get());
          discard(state, t);
        }
      },
      [](benchmark::State& state) {
        const std_set& a = std_a();
        const auto& removals = drawn().removals;
        for (auto _ : state) {
          state.PauseTiming();
          std_set s = a;
          state.ResumeTiming();
          for (key k : removals) s.erase(k);
          benchmark::DoNotOptimize(s.size());
          discard(state, s);
        }
      });

  scheme_workload(
      "union" + at, 0.6, 1.3,
      [](benchmark::State& state) {
        const auto& s = of<Set>();
        for (auto _ : state) {
          Set result = union_(s.a, s.b);
          benchmark::DoNotOptimize(result.get());
          discard(state, result);
        }
      },
      [](benchmark::State& state) {
        const std_set& a = std_a();
        const std_set& b = std_b();
        for (auto _ : state) {
          std_set result = a;
          result.insert(b.begin(), b.end());
          benchmark::DoNotOptimize(result.size());
          discard(state, result);
        }
      });

  scheme_workload(
      "inter" + at, 1.0, 0,
      [](benchmark::State& state) {
        const auto& s = of<Set>();
        for (auto _ : state) {
          Set result = inter(s.a, s.b);
          benchmark::DoNotOptimize(result.get());
          discard(state, result);
        }
      },
      [](benchmark::State& state) {
        const std_set& a = std_a();
        const std_set& b = std_b();
        for (auto _ : state) {
          std_set result;
          std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
          benchmark::DoNotOptimize(result.size());
          discard(state, result);
        }
      });

  scheme_workload(
      "mem" + at, 0.8, mem_vs_avl,
      [](benchmark::State& state) {
        const Set& a = of<Set>().a;
        const auto& lookups = drawn().lookups;
        for (auto _ : state) {
          std::size_t hits = 0;
          for (key k : lookups) hits += mem(k, a);
          benchmark::DoNotOptimize(hits);
        }
      },
      [](benchmark::State& state) {
        const std_set& s = std_a();
        const auto& lookups = drawn().lookups;
        for (auto _ : state) {
          std::size_t hits = 0;
          for (key k : lookups) hits += s.find(k) != s.end();
          benchmark::DoNotOptimize(hits);
        }
      });
}

template <class Balance>
using scheme_set = tree<key, std::compare_three_way, pooled, Balance>;

}  // namespace
}  // namespace joinery::bench

int main(int argc, char** argv) {
  using namespace joinery;
  using bench::scheme_set;
  // Memory first, while neither malloc nor the pool holds freed memory
  // that the measured structures could reuse.
  (void)bench::std_memory();
  (void)bench::memory_of<scheme_set<avl>>();
  (void)bench::memory_of<scheme_set<weight_balanced>>();
  (void)bench::memory_of<scheme_set<red_black>>();
  (void)bench::memory_of<scheme_set<treap>>();
  // Then every scheme's fixtures, in one order, before any clock starts.
  (void)bench::of<scheme_set<avl>>();
  (void)bench::of<scheme_set<weight_balanced>>();
  (void)bench::of<scheme_set<red_black>>();
  (void)bench::of<scheme_set<treap>>();
  (void)bench::std_a();
  (void)bench::std_b();
  bench::register_scheme<scheme_set<avl>>("avl", 0);
  bench::register_scheme<scheme_set<weight_balanced>>("weight_balanced", 1.2);
  bench::register_scheme<scheme_set<red_black>>("red_black", 0);
  bench::register_scheme<scheme_set<treap>>("treap", 1.2);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
