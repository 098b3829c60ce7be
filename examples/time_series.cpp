// Range sums over a time series: a meter's readings, one a minute, in an
// augmented map from the minute to the watt-hours used in it, each record
// keeping the total, the count and the peak of its subtree. The energy of
// any span, its average and its peak are O(log n) whatever the span, and
// stay so as readings arrive late or are corrected; the minute at which
// the day's use reached a bound is one descent too.
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include <joinery/augmented_map.hpp>

// What a span of readings adds up to.
struct usage {
  std::int64_t watt_hours = 0;
  std::int64_t readings = 0;
  int peak = 0;  // readings are never negative
};

struct add_usage {
  using value_type = usage;
  static usage of(int, int watt_hours) { return {watt_hours, 1, watt_hours}; }
  static usage combine(const usage& a, const usage& b) {
    return {a.watt_hours + b.watt_hours, a.readings + b.readings, a.peak > b.peak ? a.peak : b.peak};
  }
  static usage identity() { return {}; }
};

using series = joinery::augmented_map<int, int, add_usage>;

std::string clock(int minute) {
  const int h = minute / 60;
  const int m = minute % 60;
  return (h < 10 ? "0" : "") + std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

void report(const series& day, int from, int to) {
  const usage u = joinery::augmented_range(day, from, to);
  std::cout << clock(from) << "-" << clock(to) << ": " << u.watt_hours << " Wh in " << u.readings
            << " readings, average " << (u.readings == 0 ? 0 : u.watt_hours / u.readings) << ", peak " << u.peak
            << "\n";
}

// The queries against a scan of a std::map, after each of many random
// readings, corrections and removals.
bool agrees_with_a_scan(int steps) {
  std::mt19937 random(7);
  series s;
  std::map<int, int> model;
  for (int step = 0; step < steps; ++step) {
    const int minute = static_cast<int>(random() % 1440);
    if (random() % 5 == 0) {
      s = s.erase(minute);
      model.erase(minute);
    } else {
      const int watt_hours = static_cast<int>(random() % 50);
      s = std::move(s).insert_or_assign(minute, watt_hours);
      model[minute] = watt_hours;
    }
    const int from = static_cast<int>(random() % 1440);
    const int to = from + static_cast<int>(random() % 300);
    usage want;
    for (auto it = model.lower_bound(from); it != model.end() && it->first < to; ++it) {
      want = add_usage::combine(want, add_usage::of(it->first, it->second));
    }
    const usage got = joinery::augmented_range(s, from, to);
    if (got.watt_hours != want.watt_hours || got.readings != want.readings || got.peak != want.peak) return false;
    const std::int64_t bound = static_cast<std::int64_t>(random() % 20000);
    auto reached = model.begin();
    for (std::int64_t total = 0; reached != model.end(); ++reached) {
      if ((total += reached->second) >= bound) break;
    }
    const auto at = joinery::first_where([bound](const usage& u) { return u.watt_hours >= bound; }, s);
    if ((at == s.end()) != (reached == model.end()) || (at != s.end() && at->first != reached->first)) return false;
  }
  return true;
}

int main() {
  // A day of readings: a base load, more in the morning and the evening.
  series day;
  for (int minute = 0; minute < 1440; ++minute) {
    const bool busy = (minute >= 7 * 60 && minute < 9 * 60) || (minute >= 18 * 60 && minute < 22 * 60);
    day = std::move(day).insert(minute, (busy ? 20 : 5) + minute % 7);
  }
  std::cout << "day: " << joinery::augmented_value(day).watt_hours << " Wh\n";
  report(day, 7 * 60, 9 * 60);
  report(day, 12 * 60, 13 * 60);
  // A correction, and a reading that never arrived.
  const series corrected = day.insert_or_assign(12 * 60 + 30, 250).erase(12 * 60 + 31);
  report(corrected, 12 * 60, 13 * 60);
  std::cout << "the first 5 kWh by "
            << clock(joinery::first_where([](const usage& u) { return u.watt_hours >= 5000; }, corrected)->first)
            << "\n";
  std::cout << (agrees_with_a_scan(20000) ? "agrees" : "DISAGREES")
            << " with a scan over 20000 random readings, corrections and removals\n";
}
