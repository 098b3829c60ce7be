// An interval tree: intervals [start, end) kept in an augmented map, keyed
// by their start, each record keeping the greatest end in its subtree.
// The intervals that contain a point are those that start at or before it
// and end after it: the first `take` gives those that start in time, and
// the filter passes over every subtree whose greatest end is not after the
// point, so that k intervals are found in O(k log(n/k + 1)).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <joinery/augmented_map.hpp>

struct interval {
  int start;
  int end;
  friend auto operator<=>(const interval&, const interval&) = default;  // by start, then by end
};

// The augmentation: the greatest end, the least int for no interval.
struct greatest_end {
  using value_type = int;
  static int of(const interval& i, const std::string&) { return i.end; }
  static int combine(int a, int b) { return a > b ? a : b; }
  static int identity() { return INT_MIN; }
};

using calendar = joinery::augmented_map<interval, std::string, greatest_end>;

// The intervals of `c` that contain `point`.
calendar containing(const calendar& c, int point) {
  const calendar started = c.take(c.rank(interval{point + 1, INT_MIN}));
  return joinery::augmented_filter([point](int end) { return end > point; }, started);
}

std::string names(const calendar& c) {
  std::string line;
  for (const auto& [when, what] : c) line += (line.empty() ? "" : ", ") + what;
  return line.empty() ? "-" : line;
}

// The same queries against a linear scan of every interval, after each of
// many random insertions and removals.
bool agrees_with_a_scan(int steps) {
  std::mt19937 random(2027);
  calendar c;
  std::vector<interval> all;
  for (int step = 0; step < steps; ++step) {
    const int start = static_cast<int>(random() % 1000);
    const interval i{start, start + 1 + static_cast<int>(random() % 100)};
    if (random() % 4 == 0 && !all.empty()) {
      const interval gone = all[random() % all.size()];
      c = c.erase(gone);
      std::erase(all, gone);
    } else if (!c.contains(i)) {
      c = c.insert(i, "");
      all.push_back(i);
    }
    const int point = static_cast<int>(random() % 1100);
    std::vector<interval> want;
    for (const interval& j : all) {
      if (j.start <= point && point < j.end) want.push_back(j);
    }
    std::sort(want.begin(), want.end());
    std::vector<interval> got;
    for (const auto& [j, name] : containing(c, point)) got.push_back(j);
    if (got != want) return false;
  }
  return true;
}

int main() {
  const calendar day{{{9, 10}, "standup"},  {{9, 12}, "workshop"},   {{10, 11}, "review"},  {{12, 13}, "lunch"},
                     {{13, 17}, "on call"}, {{14, 15}, "interview"}, {{16, 18}, "planning"}};
  std::cout << "latest end: " << joinery::augmented_value(day) << "\n";
  for (const int hour : {9, 10, 11, 12, 14, 17, 18}) {
    std::cout << "at " << hour << ": " << names(containing(day, hour)) << "\n";
  }
  const calendar moved = day.erase({13, 17}).insert({13, 19}, "on call");
  std::cout << "on call until 19, at 18: " << names(containing(moved, 18)) << "; before, " << names(containing(day, 18))
            << "\n";
  std::cout << (agrees_with_a_scan(20000) ? "agrees" : "DISAGREES")
            << " with a linear scan over 20000 random insertions, removals and queries\n";
}
