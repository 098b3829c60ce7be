// A 2-D range count, as a map of augmented maps: towns at points (x, y)
// with their populations, in an augmented map keyed by (x, y) whose every
// record keeps, as its augmented value, its subtree's towns again, keyed by
// (y, x) in an augmented map of their summed populations. The towns in a
// box [x0, x1) x [y0, y1) lie in O(log n) subtrees of the outer map, found
// by `visit_range`, plus the towns on its two search paths; each subtree's
// inner map gives the count and the population of its towns in [y0, y1) in
// O(log n). So a query is O(log^2 n). The cost is in the updates: a record
// made anew unites its children's inner maps, O(n) at the root, so the
// structure suits towns that change seldom. Built from n towns it takes
// O(n log n) time, and its records O(n log n) room, as a range tree does.
#include <climits>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <joinery/augmented_map.hpp>

using point = std::pair<int, int>;  // (x, y) in the outer map, (y, x) in the inner ones

// The inner maps: population by (y, x), each record keeping the sum.
struct population {
  using value_type = std::int64_t;
  static std::int64_t of(const point&, int people) { return people; }
  static std::int64_t combine(std::int64_t a, std::int64_t b) { return a + b; }
  static std::int64_t identity() { return 0; }
};
using by_y = joinery::augmented_map<point, int, population>;

// The outer map's augmentation: the towns of a subtree, by (y, x).
struct towns_by_y {
  using value_type = by_y;
  static by_y of(const point& at, int people) { return by_y{{{at.second, at.first}, people}}; }
  static by_y combine(const by_y& a, const by_y& b) { return joinery::union_(a, b); }
  static by_y identity() { return {}; }
};
using towns = joinery::augmented_map<point, int, towns_by_y>;

struct tally {
  std::size_t count = 0;
  std::int64_t people = 0;
};

// The towns with x0 <= x < x1 and y0 <= y < y1.
tally in_box(const towns& t, int x0, int x1, int y0, int y1) {
  tally found;
  joinery::visit_range(
      t, point{x0, INT_MIN}, point{x1, INT_MIN},
      [&](const by_y& inner) {
        const point low{y0, INT_MIN};
        const point high{y1, INT_MIN};
        found.count += inner.count_range(low, high);
        found.people += joinery::augmented_range(inner, low, high);
      },
      [&](const std::pair<const point, int>& town) {
        if (town.first.second >= y0 && town.first.second < y1) {
          ++found.count;
          found.people += town.second;
        }
      });
  return found;
}

// The same boxes counted by a scan of every town, as towns are added and
// removed at random.
bool agrees_with_a_scan(int steps) {
  std::mt19937 random(99);
  towns t;
  std::vector<std::pair<point, int>> all;
  for (int step = 0; step < steps; ++step) {
    const point at{static_cast<int>(random() % 200), static_cast<int>(random() % 200)};
    if (random() % 4 == 0 && !all.empty()) {
      const auto gone = all[random() % all.size()];
      t = t.erase(gone.first);
      std::erase(all, gone);
    } else if (!t.contains(at)) {
      const int people = static_cast<int>(random() % 1000);
      t = t.insert(at, people);
      all.emplace_back(at, people);
    }
    const int x0 = static_cast<int>(random() % 200);
    const int y0 = static_cast<int>(random() % 200);
    const int x1 = x0 + static_cast<int>(random() % 80);
    const int y1 = y0 + static_cast<int>(random() % 80);
    tally want;
    for (const auto& [p, people] : all) {
      if (p.first >= x0 && p.first < x1 && p.second >= y0 && p.second < y1) {
        ++want.count;
        want.people += people;
      }
    }
    const tally got = in_box(t, x0, x1, y0, y1);
    if (got.count != want.count || got.people != want.people) return false;
  }
  return true;
}

int main() {
  const towns t{{{2, 3}, 1200}, {{5, 1}, 300}, {{5, 8}, 4500}, {{7, 4}, 800},
                {{8, 8}, 150},  {{1, 9}, 60},  {{9, 2}, 2300}, {{4, 5}, 950}};
  for (const auto& [x0, x1, y0, y1] : {std::tuple{0, 10, 0, 10}, {2, 8, 2, 9}, {5, 6, 0, 10}, {0, 5, 5, 10}}) {
    const tally found = in_box(t, x0, x1, y0, y1);
    std::cout << "[" << x0 << ", " << x1 << ") x [" << y0 << ", " << y1 << "): " << found.count << " towns, "
              << found.people << " people\n";
  }
  std::cout << "the root keeps " << joinery::augmented_value(t).size() << " towns by y\n";
  std::cout << (agrees_with_a_scan(3000) ? "agrees" : "DISAGREES")
            << " with a scan over 3000 random insertions, removals and boxes\n";
}
