// Augmented maps: range sums against a scan of a std::map and against a
// sorted array whose prefix sums are rebuilt after each update; interval
// stabbing against a linear scan of the intervals; and what augmentation
// costs an update, against the same update of the plain map. Keys and
// values are int64_t from fixed-seed streams; maps of 10^6 entries.
//
// The query workloads also report their time per query (`us_per_op`)
// beside an absolute target (`target_us`), which scripts/bench prints in a
// table of its own.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "measure.hpp"
#include "tree/augmented_map.hpp"

namespace joinery::bench {
namespace {

using key = std::int64_t;

struct sum {
  using value_type = std::int64_t;
  static std::int64_t of(key, std::int64_t value) { return value; }
  static std::int64_t combine(std::int64_t a, std::int64_t b) { return a + b; }
  static std::int64_t identity() { return 0; }
};
using sums = augmented_map<key, std::int64_t, sum>;
using plain = map<key, std::int64_t>;

// Values that stay small, so that no sum overflows.
std::int64_t value_of(std::int64_t random) { return random & 0xffff; }

struct series {
  std::vector<std::pair<key, std::int64_t>> entries;  // ascending keys
  std::vector<std::pair<key, key>> ranges;            // [lo, hi) of random lengths
};

const series& million_entries() {
  static const series s = [] {
    series made;
    key_stream keys(11);
    std::map<key, std::int64_t> sorted;
    while (sorted.size() < million) sorted.emplace(keys.next(), value_of(keys.next()));
    made.entries.assign(sorted.begin(), sorted.end());
    key_stream bounds(12);
    for (std::size_t i = 0; i < million; ++i) {
      key a = bounds.next();
      key b = bounds.next();
      if (a > b) std::swap(a, b);
      made.ranges.emplace_back(a, b);
    }
    return made;
  }();
  return s;
}

// The next `n` of many items, round and round, so that successive runs ask
// different questions and a run finds in the caches only what queries in
// general would.
template <class T>
class rotation {
 public:
  explicit rotation(const std::vector<T>& items) : items_(&items) {}
  template <class F>
  void next(std::size_t n, F f) {
    for (std::size_t i = 0; i < n; ++i) {
      f((*items_)[at_]);
      at_ = at_ + 1 == items_->size() ? 0 : at_ + 1;
    }
  }

 private:
  const std::vector<T>* items_;
  std::size_t at_ = 0;
};

// The time per query of a run of `queries`, for scripts/bench's table of
// them.
void per_query(benchmark::State& state, std::size_t queries, double target_us) {
  state.counters["us_per_op"] = benchmark::Counter(
      static_cast<double>(queries) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["target_us"] = target_us;
}

// ------------------------------------------------------------ range sums

// 20 random ranges summed per run, each half a million entries long on
// average: by the augmented values, and by a scan of a std::map.
void register_range_sum_against_scan() {
  const series& s = million_entries();
  constexpr std::size_t queries = 20;
  workload(
      "rsum_vs_scan", 0.001,
      [m = sums(s.entries.begin(), s.entries.end()), &s](benchmark::State& state) {
        rotation ranges(s.ranges);
        for (auto _ : state) {
          std::int64_t total = 0;
          ranges.next(queries, [&](const std::pair<key, key>& r) { total += augmented_range(m, r.first, r.second); });
          benchmark::DoNotOptimize(total);
        }
        per_query(state, queries, 2.0);
      },
      [std_map = std::map<key, std::int64_t>(s.entries.begin(), s.entries.end()), &s](benchmark::State& state) {
        rotation ranges(s.ranges);
        for (auto _ : state) {
          std::int64_t total = 0;
          ranges.next(queries, [&](const std::pair<key, key>& r) {
            for (auto it = std_map.lower_bound(r.first); it != std_map.end() && it->first < r.second; ++it) {
              total += it->second;
            }
          });
          benchmark::DoNotOptimize(total);
        }
      },
      {20000, 2});
}

// Updates and queries interleaved: a random entry given a new value, then
// a random range summed. The baseline keeps the entries in a sorted array
// beside their prefix sums, and rebuilds the sums after each update.
void register_range_sum_against_prefix_sums() {
  const series& s = million_entries();
  constexpr std::size_t steps = 100;
  std::vector<std::pair<std::size_t, std::int64_t>> updates;
  key_stream random(13);
  for (std::size_t i = 0; i < steps; ++i) {
    updates.emplace_back(static_cast<std::size_t>(random.next() & 0x7fffffff) % s.entries.size(),
                         value_of(random.next()));
  }
  workload(
      "rsum_vs_prefix", 0.05,
      [&s, updates](benchmark::State& state) {
        for (auto _ : state) {
          state.PauseTiming();
          sums m(s.entries.begin(), s.entries.end());
          state.ResumeTiming();
          std::int64_t total = 0;
          for (std::size_t i = 0; i < steps; ++i) {
            m = std::move(m).insert_or_assign(s.entries[updates[i].first].first, updates[i].second);
            total += augmented_range(m, s.ranges[i].first, s.ranges[i].second);
          }
          benchmark::DoNotOptimize(total);
          discard(state, m);
        }
      },
      [&s, updates](benchmark::State& state) {
        for (auto _ : state) {
          state.PauseTiming();
          std::vector<key> keys;
          std::vector<std::int64_t> values;
          for (const auto& [k, v] : s.entries) {
            keys.push_back(k);
            values.push_back(v);
          }
          std::vector<std::int64_t> prefix(keys.size() + 1);
          state.ResumeTiming();
          std::int64_t total = 0;
          const auto at = [&keys](key k) {
            return static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), k) - keys.begin());
          };
          for (std::size_t i = 0; i < steps; ++i) {
            values[updates[i].first] = updates[i].second;
            for (std::size_t j = 0; j < values.size(); ++j) prefix[j + 1] = prefix[j] + values[j];
            total += prefix[at(s.ranges[i].second)] - prefix[at(s.ranges[i].first)];
          }
          benchmark::DoNotOptimize(total);
        }
      },
      {20, 5});
}

// ------------------------------------------------------------ interval stabbing

struct interval {
  key start;
  key end;
  friend auto operator<=>(const interval&, const interval&) = default;
};
struct greatest_end {
  using value_type = key;
  static key of(const interval& i, int) { return i.end; }
  static key combine(key a, key b) { return a > b ? a : b; }
  static key identity() { return LLONG_MIN; }
};
using intervals = augmented_map<interval, int, greatest_end>;

// 10^6 intervals of lengths up to 2^12 with starts spread over 2^30, so
// that a point lies in two or three of them.
void register_stabbing() {
  static const std::vector<interval> all = [] {
    std::vector<interval> made;
    key_stream random(14);
    for (std::size_t i = 0; i < million; ++i) {
      const key start = random.next() & ((key{1} << 30) - 1);
      made.push_back({start, start + 1 + (random.next() & 0xfff)});
    }
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    return made;
  }();
  std::vector<std::pair<interval, int>> entries;
  for (const interval& i : all) entries.emplace_back(i, 0);
  const intervals calendar(entries.begin(), entries.end());
  static const std::vector<key> points = [] {
    std::vector<key> made;
    key_stream random(15);
    for (std::size_t i = 0; i < million; ++i) made.push_back(random.next() & ((key{1} << 30) - 1));
    return made;
  }();
  constexpr std::size_t queries = 10;
  workload(
      "stab_vs_scan", 0.01,
      [calendar](benchmark::State& state) {
        rotation at(points);
        for (auto _ : state) {
          std::size_t found = 0;
          at.next(queries, [&](key p) {
            const intervals started = calendar.take(calendar.rank(interval{p + 1, LLONG_MIN}));
            found += augmented_filter([p](key end) { return end > p; }, started).size();
          });
          benchmark::DoNotOptimize(found);
        }
        per_query(state, queries, 20.0);
      },
      [](benchmark::State& state) {
        rotation at(points);
        for (auto _ : state) {
          std::size_t found = 0;
          at.next(queries, [&](key p) {
            for (const interval& j : all) found += j.start <= p && p < j.end ? 1 : 0;
          });
          benchmark::DoNotOptimize(found);
        }
      },
      {5000, 20});
}

// ------------------------------------------------------------ the cost on updates

template <class Map>
Map inserted(const std::vector<key>& keys) {
  Map m;
  for (const key k : keys) m = std::move(m).insert(k, value_of(k));
  return m;
}

// Insertion of 10^6 random keys, removal of all of them in another order,
// and new values for present keys, each on a map handed over, against the
// plain map doing the same.
void register_update_costs() {
  const std::vector<key> order = key_stream(16).take(million);
  std::vector<key> others = order;
  std::reverse(others.begin(), others.end());
  workload(
      "aug_insert_vs_map", 1.3,
      [order](benchmark::State& state) {
        for (auto _ : state) {
          sums m = inserted<sums>(order);
          benchmark::DoNotOptimize(m.entries().get());
          discard(state, m);
        }
      },
      [order](benchmark::State& state) {
        for (auto _ : state) {
          plain m = inserted<plain>(order);
          benchmark::DoNotOptimize(m.entries().get());
          discard(state, m);
        }
      },
      {2, 2});
  const auto remove_all = [order, others]<class Map>(benchmark::State& state, Map*) {
    for (auto _ : state) {
      state.PauseTiming();
      Map m = inserted<Map>(order);
      state.ResumeTiming();
      for (const key k : others) m = std::move(m).erase(k);
      benchmark::DoNotOptimize(m.entries().get());
    }
  };
  workload(
      "aug_erase_vs_map", 1.3,
      [remove_all](benchmark::State& state) { remove_all(state, static_cast<sums*>(nullptr)); },
      [remove_all](benchmark::State& state) { remove_all(state, static_cast<plain*>(nullptr)); }, {2, 2});
  const auto assign_all = [order, others]<class Map>(benchmark::State& state, Map*) {
    for (auto _ : state) {
      state.PauseTiming();
      Map m = inserted<Map>(order);
      state.ResumeTiming();
      for (const key k : others) m = std::move(m).insert_or_assign(k, value_of(k + 1));
      benchmark::DoNotOptimize(m.entries().get());
      discard(state, m);
    }
  };
  workload(
      "aug_assign_vs_map", 1.3,
      [assign_all](benchmark::State& state) { assign_all(state, static_cast<sums*>(nullptr)); },
      [assign_all](benchmark::State& state) { assign_all(state, static_cast<plain*>(nullptr)); }, {2, 2});
}

}  // namespace
}  // namespace joinery::bench

int main(int argc, char** argv) {
  joinery::bench::register_range_sum_against_scan();
  joinery::bench::register_range_sum_against_prefix_sums();
  joinery::bench::register_stabbing();
  joinery::bench::register_update_costs();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
