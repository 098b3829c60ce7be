// The ordered sets against std::set, workload by workload. Keys are
// int64_t from fixed-seed streams; n is a million unless a name says
// otherwise. Every result is destroyed with the clock stopped, in both
// halves, so a figure is the cost of making the result, not of freeing it.
//
// The two n-key sets share half their keys, so union, intersection and
// difference all have large results; the 1,000-key set holds 500 keys of
// the large one and 500 others.
//
// `build` and `remove` hand the set over to each update,
// t = add(k, std::move(t)), as a program that keeps no older version does;
// `build_copying` and `remove_copying` pass it as a copy, t = add(k, t),
// which copies every record on the path and releases the old ones after.
//
// The container workloads (range_for and on) measure the members beside
// their std::set counterparts; nth_rank, for which std::set has nothing,
// is measured against our own mem. range_for and lower_bound run at 10^4
// and 10^5 keys too, on sets of their own, with as many keys stepped over
// or probed per run as at 10^6. `memory` counts int keys and
// `memory_int64` int64_t keys.
//
// build_after_churn builds 10^6 ascending keys while a set that lost half
// its keys in random order is alive, as in a long-running program: the
// free memory is then scattered blocks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>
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

template <class Key>
tree<Key> tree_of(const std::vector<Key>& keys) {
  tree<Key> t;
  for (const Key& k : keys) t = add(k, std::move(t));
  return t;
}

// Everything the workloads read, built once, outside any timing.
struct fixtures {
  std::vector<key> a_keys;             // n keys, in the order they are drawn
  std::vector<key> b_keys;             // n keys: the second half of a_keys, then n/2 new ones
  std::vector<key> small_keys;         // 1,000 keys: 500 of a_keys, 500 new ones
  std::vector<key> lookups;            // n keys: the even-numbered of a_keys and n/2 new ones, shuffled
  std::vector<key> removals;           // n/2 keys: the odd-numbered of a_keys, shuffled
  std::vector<key> sorted_keys;        // a_keys in ascending order
  std::vector<std::size_t> positions;  // n positions in [0, n), drawn at random
  set a, b, small, a_ascending;
  std_set std_a, std_b, std_small;

  fixtures() {
    key_stream stream(1);
    a_keys = stream.take(million);
    b_keys.assign(a_keys.begin() + million / 2, a_keys.end());
    const std::vector<key> b_only = stream.take(million / 2);
    b_keys.insert(b_keys.end(), b_only.begin(), b_only.end());
    std::mt19937_64 shuffle(2);
    std::shuffle(b_keys.begin(), b_keys.end(), shuffle);

    // Present keys are taken evenly from the order of insertion: in a
    // tree built by insertion, early keys tend to sit higher up.
    for (std::size_t i = 0; i < 500; ++i) small_keys.push_back(a_keys[i * (million / 500)]);
    const std::vector<key> small_only = stream.take(500);
    small_keys.insert(small_keys.end(), small_only.begin(), small_only.end());
    std::shuffle(small_keys.begin(), small_keys.end(), shuffle);

    for (std::size_t i = 0; i < million; i += 2) lookups.push_back(a_keys[i]);
    const std::vector<key> misses = stream.take(million / 2);
    lookups.insert(lookups.end(), misses.begin(), misses.end());
    std::shuffle(lookups.begin(), lookups.end(), shuffle);

    for (std::size_t i = 1; i < million; i += 2) removals.push_back(a_keys[i]);
    std::shuffle(removals.begin(), removals.end(), shuffle);

    a = tree_of(a_keys);
    b = tree_of(b_keys);
    small = tree_of(small_keys);
    sorted_keys = a_keys;
    std::sort(sorted_keys.begin(), sorted_keys.end());
    a_ascending = tree_of(sorted_keys);
    std_a.insert(a_keys.begin(), a_keys.end());
    std_b.insert(b_keys.begin(), b_keys.end());
    std_small.insert(small_keys.begin(), small_keys.end());

    key_stream places(4);
    positions.resize(million);
    for (auto& i : positions) i = static_cast<std::uint64_t>(places.next()) % million;
  }
};

const fixtures& data() {
  static const fixtures built;
  return built;
}

// A set of n keys built by insertions, its std::set, and a million probes,
// half of them keys of the set and half between them, shuffled.
struct sized_fixtures {
  set ours;
  std_set std;
  set other;  // n keys: the second half of ours, then n/2 new ones
  std_set std_other;
  std::vector<key> lookups;

  explicit sized_fixtures(std::size_t n) {
    key_stream stream(10 + n);
    const std::vector<key> keys = stream.take(n);
    ours = tree_of(keys);
    std.insert(keys.begin(), keys.end());
    std::vector<key> other_keys(keys.begin() + static_cast<std::ptrdiff_t>(n / 2), keys.end());
    const std::vector<key> fresh = stream.take(n / 2);
    other_keys.insert(other_keys.end(), fresh.begin(), fresh.end());
    other = tree_of(other_keys);
    std_other.insert(other_keys.begin(), other_keys.end());
    std::mt19937_64 shuffle(n);
    while (lookups.size() < million) {
      const std::vector<key> misses = stream.take(n / 2);
      for (std::size_t i = 0; i < n; i += 2) lookups.push_back(keys[i]);
      lookups.insert(lookups.end(), misses.begin(), misses.end());
    }
    lookups.resize(million);
    std::shuffle(lookups.begin(), lookups.end(), shuffle);
  }
};

const sized_fixtures& sized(std::size_t n) {
  static const sized_fixtures ten_thousand(10'000);
  static const sized_fixtures hundred_thousand(100'000);
  return n == 10'000 ? ten_thousand : hundred_thousand;
}

}  // namespace

// Bytes per node of an n-key set, ours and std::set, for int keys and for
// int64_t keys, each measured in a process of its own, once.
struct memory_figures {
  std::pair<double, double> ours;
  std::pair<double, double> std;
  double record_bytes = 0;  // ours without the allocator: sizeof the record
};

template <class Key>
memory_figures memory_of(const std::vector<Key>& keys) {
  memory_figures f;
  // The pool maps its slabs itself, out of malloc's sight.
  using blocks = pooled::blocks<typename tree<Key>::record>;
  f.ours = bytes_per_item([&] { return tree_of(keys); }, keys.size(), &blocks::reserved_bytes);
  f.std = bytes_per_item([&] { return std::set<Key>(keys.begin(), keys.end()); }, keys.size());
  f.record_bytes = sizeof(typename tree<Key>::record);
  return f;
}

struct memory_table {
  memory_figures int_keys;
  memory_figures int64_keys;
};

const memory_table& memory() {
  static const memory_table table = [] {
    std::vector<int> keys(million);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937_64(3));
    return memory_table{memory_of(keys), memory_of(key_stream(3).take(million))};
  }();
  return table;
}

namespace {

template <class Set>
Set std_union(const Set& larger, const Set& smaller) {
  Set result = larger;
  result.insert(smaller.begin(), smaller.end());
  return result;
}

template <class Set>
Set std_inter(const Set& first, const Set& second) {
  Set result;
  std::set_intersection(first.begin(), first.end(), second.begin(), second.end(), std::inserter(result, result.end()));
  return result;
}

template <class Set>
Set std_diff(const Set& first, const Set& second) {
  Set result;
  std::set_difference(first.begin(), first.end(), second.begin(), second.end(), std::inserter(result, result.end()));
  return result;
}

void register_all() {
  // `memory` has int keys, `memory_int64` int64_t keys.
  const auto memory_workload = [](const char* name, double target_bytes, memory_figures memory_table::*keys) {
    benchmark::RegisterBenchmark((std::string(name) + "/ours").c_str(), [=](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(memory());
      report_bytes(state, (memory().*keys).ours, target_bytes);
      state.counters["record_bytes"] = (memory().*keys).record_bytes;
    })->Iterations(1);
    benchmark::RegisterBenchmark((std::string(name) + "/std").c_str(), [=](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(memory());
      report_bytes(state, (memory().*keys).std, 0);
    })->Iterations(1);
  };
  memory_workload("memory", 32, &memory_table::int_keys);
  memory_workload("memory_int64", 40, &memory_table::int64_keys);

  // The set goes to each update handed over (`pass` is hand_over) or as a
  // copy (copy_of).
  const auto hand_over = [](set& t) -> set&& { return std::move(t); };
  const auto copy_of = [](set& t) -> const set& { return t; };
  const auto build_workload = [](const char* name, auto pass) {
    workload(
        name, 2.0,
        [pass](benchmark::State& state) {
          const auto& keys = data().a_keys;
          for (auto _ : state) {
            set t;
            for (key k : keys) t = add(k, pass(t));
            benchmark::DoNotOptimize(t.get());
            discard(state, t);
          }
        },
        [](benchmark::State& state) {
          const auto& keys = data().a_keys;
          for (auto _ : state) {
            std_set s;
            for (key k : keys) s.insert(k);
            benchmark::DoNotOptimize(s.size());
            discard(state, s);
          }
        });
  };
  build_workload("build", hand_over);
  build_workload("build_copying", copy_of);

  // Each result op(first, second) of ours against the baseline's; the
  // first operand of ours is the large set, since the work follows the
  // second.
  const auto pair_workloads = [](const char* name, double target, auto ours_op, auto std_op, auto first, auto second,
                                 auto std_first, auto std_second, iterations runs = {}) {
    workload(
        name, target,
        [=](benchmark::State& state) {
          const set& x = data().*first;
          const set& y = data().*second;
          for (auto _ : state) {
            set result = ours_op(x, y);
            benchmark::DoNotOptimize(result.get());
            discard(state, result);
          }
        },
        [=](benchmark::State& state) {
          const std_set& x = data().*std_first;
          const std_set& y = data().*std_second;
          for (auto _ : state) {
            std_set result = std_op(x, y);
            benchmark::DoNotOptimize(result.size());
            discard(state, result);
          }
        },
        runs);
  };
  const auto ours_union = [](const set& x, const set& y) { return union_(x, y); };
  const auto ours_inter = [](const set& x, const set& y) { return inter(x, y); };
  const auto ours_diff = [](const set& x, const set& y) { return diff(x, y); };
  const auto baseline_union = [](const std_set& x, const std_set& y) { return std_union(x, y); };
  const auto baseline_inter = [](const std_set& x, const std_set& y) { return std_inter(x, y); };
  const auto baseline_diff = [](const std_set& x, const std_set& y) { return std_diff(x, y); };
  pair_workloads("union", 0.6, ours_union, baseline_union, &fixtures::a, &fixtures::b, &fixtures::std_a,
                 &fixtures::std_b);
  pair_workloads("union_1000", 0.05, ours_union, baseline_union, &fixtures::a, &fixtures::small, &fixtures::std_a,
                 &fixtures::std_small, {100, 3});
  pair_workloads("inter", 1.0, ours_inter, baseline_inter, &fixtures::a, &fixtures::b, &fixtures::std_a,
                 &fixtures::std_b);
  pair_workloads("inter_1000", 0.05, ours_inter, baseline_inter, &fixtures::a, &fixtures::small, &fixtures::std_a,
                 &fixtures::std_small, {100, 3});
  pair_workloads("diff", 0.6, ours_diff, baseline_diff, &fixtures::a, &fixtures::b, &fixtures::std_a, &fixtures::std_b);
  pair_workloads("diff_1000", 0.05, ours_diff, baseline_diff, &fixtures::a, &fixtures::small, &fixtures::std_a,
                 &fixtures::std_small, {100, 3});
  // The same of two sets of 10^4 keys, half of them shared.
  const auto sized_pair_workload = [](const char* name, double target, auto ours_op, auto std_op) {
    workload(
        name, target,
        [=](benchmark::State& state) {
          const sized_fixtures& d = sized(10'000);
          for (auto _ : state) {
            set result = ours_op(d.ours, d.other);
            benchmark::DoNotOptimize(result.get());
            discard(state, result);
          }
        },
        [=](benchmark::State& state) {
          const sized_fixtures& d = sized(10'000);
          for (auto _ : state) {
            std_set result = std_op(d.std, d.std_other);
            benchmark::DoNotOptimize(result.size());
            discard(state, result);
          }
        });
  };
  sized_pair_workload("inter_1e4", 1.0, ours_inter, baseline_inter);
  sized_pair_workload("diff_1e4", 1.0, ours_diff, baseline_diff);

  workload(
      "mem", 0.8,
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          std::size_t hits = 0;
          for (key k : d.lookups) hits += mem(k, d.a);
          benchmark::DoNotOptimize(hits);
        }
      },
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          std::size_t hits = 0;
          for (key k : d.lookups) hits += d.std_a.find(k) != d.std_a.end();
          benchmark::DoNotOptimize(hits);
        }
      });

  workload(
      "fold", 0.5,
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          const key sum = fold([](key k, key total) { return total + k; }, d.a, key{0});
          benchmark::DoNotOptimize(sum);
        }
      },
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          key sum = 0;
          for (key k : d.std_a) sum += k;
          benchmark::DoNotOptimize(sum);
        }
      },
      {10, 3});

  const auto remove_workload = [](const char* name, auto pass) {
    workload(
        name, 2.0,
        [pass](benchmark::State& state) {
          const auto& d = data();
          for (auto _ : state) {
            set t = d.a;
            for (key k : d.removals) t = remove(k, pass(t));
            benchmark::DoNotOptimize(t.get());
            discard(state, t);
          }
        },
        [](benchmark::State& state) {
          const auto& d = data();
          for (auto _ : state) {
            state.PauseTiming();
            std_set s = d.std_a;
            state.ResumeTiming();
            for (key k : d.removals) s.erase(k);
            benchmark::DoNotOptimize(s.size());
            discard(state, s);
          }
        });
  };
  remove_workload("remove", hand_over);
  remove_workload("remove_copying", copy_of);

  workload(
      "same_fringe", 1.5,
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) benchmark::DoNotOptimize(same_fringe(d.a, d.a_ascending));
      },
      [](benchmark::State& state) {
        const auto& d = data();
        const std_set copy(d.a_keys.rbegin(), d.a_keys.rend());
        for (auto _ : state) {
          benchmark::DoNotOptimize(std::equal(d.std_a.begin(), d.std_a.end(), copy.begin(), copy.end()));
        }
      },
      {5, 3});

  // The container interface.

  // Sums the keys of the set that `sets()` gives, `passes` times per run.
  const auto range_for_workload = [](const std::string& name, auto sets, int passes, iterations runs) {
    workload(
        name, 0.3,
        [=](benchmark::State& state) {
          const set& t = sets().first;
          for (auto _ : state) {
            std::uint64_t sum = 0;
            for (int pass = 0; pass < passes; ++pass) {
              for (key k : t) sum += static_cast<std::uint64_t>(k);
            }
            benchmark::DoNotOptimize(sum);
          }
        },
        [=](benchmark::State& state) {
          const std_set& s = sets().second;
          for (auto _ : state) {
            std::uint64_t sum = 0;
            for (int pass = 0; pass < passes; ++pass) {
              for (key k : s) sum += static_cast<std::uint64_t>(k);
            }
            benchmark::DoNotOptimize(sum);
          }
        },
        runs);
  };
  // The probes of `probes()` in the set of `sets()`; half are keys of the
  // set, half fall between them.
  const auto lower_bound_workload = [](const std::string& name, double target, auto sets, auto probes) {
    workload(
        name, target,
        [=](benchmark::State& state) {
          const set& t = sets().first;
          const std::vector<key>& lookups = probes();
          const auto last = t.end();
          for (auto _ : state) {
            key seen = 0;
            for (key k : lookups) {
              const auto at = t.lower_bound(k);
              if (at != last) seen ^= *at;
            }
            benchmark::DoNotOptimize(seen);
          }
        },
        [=](benchmark::State& state) {
          const std_set& s = sets().second;
          const std::vector<key>& lookups = probes();
          for (auto _ : state) {
            key seen = 0;
            for (key k : lookups) {
              const auto at = s.lower_bound(k);
              if (at != s.end()) seen ^= *at;
            }
            benchmark::DoNotOptimize(seen);
          }
        });
  };
  using both = std::pair<const set&, const std_set&>;
  const auto large = [] { return both{data().a, data().std_a}; };
  const auto of_size = [](std::size_t n) { return [n] { return both{sized(n).ours, sized(n).std}; }; };
  range_for_workload("range_for", large, 1, {10, 3});
  range_for_workload("range_for_1e4", of_size(10'000), 100, {10, 3});
  range_for_workload("range_for_1e5", of_size(100'000), 10, {10, 3});
  lower_bound_workload("lower_bound", 1.0, large, [] { return std::cref(data().lookups); });
  lower_bound_workload("lower_bound_1e4", 0.9, of_size(10'000), [] { return std::cref(sized(10'000).lookups); });
  lower_bound_workload("lower_bound_1e5", 0.9, of_size(100'000), [] { return std::cref(sized(100'000).lookups); });

  // `mem` through the member.
  workload(
      "contains", 0.8,
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          std::size_t hits = 0;
          for (key k : d.lookups) hits += d.a.contains(k);
          benchmark::DoNotOptimize(hits);
        }
      },
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          std::size_t hits = 0;
          for (key k : d.lookups) hits += d.std_a.find(k) != d.std_a.end();
          benchmark::DoNotOptimize(hits);
        }
      });

  // Ours against ours: std::set has no positions, so the baseline half is
  // our own `mem` of as many keys, and the figure is what a descent that
  // counts costs beside one that only compares. Half the descents are nth of
  // a random position, half rank of a probe of `mem`'s.
  workload(
      "nth_rank", 1.5,
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          key seen = 0;
          std::size_t below = 0;
          for (std::size_t i = 0; i < million / 2; ++i) seen ^= d.a.nth(d.positions[i]);
          for (std::size_t i = million / 2; i < million; ++i) below += d.a.rank(d.lookups[i]);
          benchmark::DoNotOptimize(seen);
          benchmark::DoNotOptimize(below);
        }
      },
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          std::size_t hits = 0;
          for (key k : d.lookups) hits += mem(k, d.a);
          benchmark::DoNotOptimize(hits);
        }
      });

  // Both build from the same ascending vector, so neither sorts.
  workload(
      "build_sorted", 0.3,
      [](benchmark::State& state) {
        const auto& keys = data().sorted_keys;
        for (auto _ : state) {
          set t(keys.begin(), keys.end());
          benchmark::DoNotOptimize(t.get());
          discard(state, t);
        }
      },
      [](benchmark::State& state) {
        const auto& keys = data().sorted_keys;
        for (auto _ : state) {
          std_set s(keys.begin(), keys.end());
          benchmark::DoNotOptimize(s.size());
          discard(state, s);
        }
      },
      {10, 3});

  // The keys in the order they are drawn, into an empty set: ours sorts
  // them and builds the tree at once, std::set takes one insertion each.
  workload(
      "add_many", 0.5,
      [](benchmark::State& state) {
        const auto& keys = data().a_keys;
        for (auto _ : state) {
          set t = add_many(keys, set{});
          benchmark::DoNotOptimize(t.get());
          discard(state, t);
        }
      },
      [](benchmark::State& state) {
        const auto& keys = data().a_keys;
        for (auto _ : state) {
          std_set s;
          for (key k : keys) s.insert(k);
          benchmark::DoNotOptimize(s.size());
          discard(state, s);
        }
      },
      {3, 1});

  // The same keys through the range constructor: sorted, then built.
  workload(
      "build_unsorted", 0.3,
      [](benchmark::State& state) {
        const auto& keys = data().a_keys;
        for (auto _ : state) {
          set t(keys.begin(), keys.end());
          benchmark::DoNotOptimize(t.get());
          discard(state, t);
        }
      },
      [](benchmark::State& state) {
        const auto& keys = data().a_keys;
        for (auto _ : state) {
          std_set s;
          for (key k : keys) s.insert(k);
          benchmark::DoNotOptimize(s.size());
          discard(state, s);
        }
      },
      {3, 1});

  // The first 10^4 and 10^5 of those keys, so built.
  const auto unsorted_workload = [](const char* name, std::size_t n) {
    workload(
        name, 0.3,
        [n](benchmark::State& state) {
          const auto& keys = data().a_keys;
          const auto last = keys.begin() + static_cast<std::ptrdiff_t>(n);
          for (auto _ : state) {
            set t(keys.begin(), last);
            benchmark::DoNotOptimize(t.get());
            discard(state, t);
          }
        },
        [n](benchmark::State& state) {
          const auto& keys = data().a_keys;
          const auto last = keys.begin() + static_cast<std::ptrdiff_t>(n);
          for (auto _ : state) {
            std_set s;
            for (auto k = keys.begin(); k != last; ++k) s.insert(*k);
            benchmark::DoNotOptimize(s.size());
            discard(state, s);
          }
        });
  };
  unsorted_workload("build_unsorted_1e4", 10'000);
  unsorted_workload("build_unsorted_1e5", 100'000);

  // build_sorted while half of a large set lives on, its other half freed
  // in random order.
  workload(
      "build_after_churn", 0.3,
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          state.PauseTiming();
          set kept = d.a;
          for (key k : d.removals) kept = remove(k, std::move(kept));
          state.ResumeTiming();
          set t(d.sorted_keys.begin(), d.sorted_keys.end());
          benchmark::DoNotOptimize(t.get());
          discard(state, t);
          state.PauseTiming();
          kept = set{};
          state.ResumeTiming();
        }
      },
      [](benchmark::State& state) {
        const auto& d = data();
        for (auto _ : state) {
          state.PauseTiming();
          std_set kept = d.std_a;
          for (key k : d.removals) kept.erase(k);
          state.ResumeTiming();
          std_set s(d.sorted_keys.begin(), d.sorted_keys.end());
          benchmark::DoNotOptimize(s.size());
          discard(state, s);
          state.PauseTiming();
          kept = std_set{};
          state.ResumeTiming();
        }
      },
      {3, 3});
}

}  // namespace
}  // namespace joinery::bench

int main(int argc, char** argv) {
  // Measured first, while neither malloc nor the pool holds freed memory
  // that the measured structures could reuse.
  (void)joinery::bench::memory();
  joinery::bench::register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
