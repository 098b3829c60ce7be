// The parallel forms against the sequential ones, and building a set with
// add_many against std::set inserting the keys one by one. Keys are int64_t
// from fixed-seed streams: the two 10^6-key sets of tree_bench, sharing
// half their keys, for the set algebra; maps of the same keys for
// union_with; and 10^7 keys for building at that size, against the
// sequential build of the same keys.
//
// The program runs on as many workers as JOINERY_BENCH_THREADS says (all
// the machine's by default), and names each workload with that number,
// e.g. `union/t2`, so that runs with several counts read as one table.
// Every result is destroyed with the clock stopped.
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "measure.hpp"
#include "tree/parallel.hpp"

namespace joinery::bench {
namespace {

using key = std::int64_t;
using set = tree<key>;
using key_map = map<key, key>;

struct fixtures {
  std::vector<key> a_keys;     // n keys, in the order they are drawn
  std::vector<key> many_keys;  // 10^7 keys, in the order they are drawn
  std::vector<key> b_keys;     // n keys: the second half of a_keys, then n/2 new ones
  set a, b;
  key_map map_a, map_b;

  fixtures() {
    key_stream stream(1);
    a_keys = stream.take(million);
    many_keys = key_stream(7).take(10 * million);
    b_keys.assign(a_keys.begin() + million / 2, a_keys.end());
    const std::vector<key> b_only = stream.take(million / 2);
    b_keys.insert(b_keys.end(), b_only.begin(), b_only.end());
    std::mt19937_64 shuffle(2);
    std::shuffle(b_keys.begin(), b_keys.end(), shuffle);
    for (key k : a_keys) a = add(k, std::move(a));
    for (key k : b_keys) b = add(k, std::move(b));
    for (key k : a_keys) map_a = std::move(map_a).insert(k, k);
    for (key k : b_keys) map_b = std::move(map_b).insert(k, -k);
  }
};

const fixtures& data() {
  static const fixtures built;
  return built;
}

// A workload whose two halves both make a `T` from the fixtures: the
// parallel form as ours, the sequential one (or std::set) as the baseline.
template <class Ours, class Baseline>
void pair_workload(const std::string& name, double target, Ours ours, Baseline baseline, iterations runs) {
  workload(
      name, target,
      [ours](benchmark::State& state) {
        for (auto _ : state) {
          auto result = ours(data());
          benchmark::DoNotOptimize(&result);
          discard(state, result);
        }
      },
      [baseline](benchmark::State& state) {
        for (auto _ : state) {
          auto result = baseline(data());
          benchmark::DoNotOptimize(&result);
          discard(state, result);
        }
      },
      runs);
}

// The targets by the number of workers. On one, the parallel forms are the
// sequential code itself, so the ratio is 1 within the noise of two
// separate timings. On 2 and on 15, the targets of the issue, with the
// largest speed-up asked of union; building (and remove_many, which builds
// its range first) sorts its keys first, pointers compared through random
// reads of memory, which more workers speed up less. Between and beyond,
// what the work can be expected to gain.
struct targets {
  double union_;
  double algebra;
  double build;
  double add_many;
};

targets targets_for(int workers) {
  if (workers <= 1) return {1.15, 1.15, 1.15, 0.5};
  if (workers == 2) return {0.6, 0.6, 0.6, 0.3};
  if (workers < 15) return {1.2 / workers, 1.5 / workers, 2.0 / workers, 0.2};
  return {0.1, 0.15, 0.2, 0.1};
}

void register_all(int workers) {
  const std::string suffix = "/t" + std::to_string(workers);
  const targets aim = targets_for(workers);
  const iterations runs{10, 3};
  const auto par = execution::par;

  pair_workload(
      "union" + suffix, aim.union_, [par](const fixtures& d) { return union_(par, d.a, d.b); },
      [](const fixtures& d) { return union_(d.a, d.b); }, runs);
  pair_workload(
      "inter" + suffix, aim.algebra, [par](const fixtures& d) { return inter(par, d.a, d.b); },
      [](const fixtures& d) { return inter(d.a, d.b); }, runs);
  pair_workload(
      "diff" + suffix, aim.algebra, [par](const fixtures& d) { return diff(par, d.a, d.b); },
      [](const fixtures& d) { return diff(d.a, d.b); }, runs);
  pair_workload(
      "union_with" + suffix, aim.union_,
      [par](const fixtures& d) {
        return union_with(
            par, [](key x, key y) { return x + y; }, d.map_a, d.map_b);
      },
      [](const fixtures& d) { return union_with([](key x, key y) { return x + y; }, d.map_a, d.map_b); }, runs);
  const auto odd = [](key k) { return (k & 1) != 0; };
  pair_workload(
      "partition" + suffix, aim.algebra, [par, odd](const fixtures& d) { return partition(par, odd, d.a); },
      [odd](const fixtures& d) { return partition(odd, d.a); }, runs);
  pair_workload(
      "build" + suffix, aim.build, [par](const fixtures& d) { return build<set>(par, d.a_keys); },
      [](const fixtures& d) { return set(d.a_keys.begin(), d.a_keys.end()); }, runs);
  pair_workload(
      "build_1e7" + suffix, aim.build, [par](const fixtures& d) { return build<set>(par, d.many_keys); },
      [](const fixtures& d) { return set(d.many_keys.begin(), d.many_keys.end()); }, {3, 1});
  pair_workload(
      "remove_many" + suffix, aim.build, [par](const fixtures& d) { return remove_many(par, d.b_keys, d.a); },
      [](const fixtures& d) { return remove_many(d.b_keys, d.a); }, runs);
  // 10^6 random keys into an empty set, against std::set inserting them one
  // by one.
  pair_workload(
      "add_many" + suffix, aim.add_many, [par](const fixtures& d) { return add_many(par, d.a_keys, set{}); },
      [](const fixtures& d) {
        std::set<key> s;
        for (key k : d.a_keys) s.insert(k);
        return s;
      },
      {10, 2});
}

}  // namespace
}  // namespace joinery::bench

int main(int argc, char** argv) {
  const char* asked = std::getenv("JOINERY_BENCH_THREADS");
  int workers = asked != nullptr ? std::atoi(asked) : 0;
  if (workers <= 0) workers = oneapi::tbb::info::default_concurrency();
  const oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism,
                                          static_cast<std::size_t>(workers));
  joinery::bench::register_all(workers);
  // Built before any clock starts, not in the first timed iteration.
  (void)joinery::bench::data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
