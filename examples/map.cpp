// A persistent ordered map: counts of words, kept as versions. Every update
// returns a new map and leaves the older ones as they were, sharing the
// records that did not change.
#include <iostream>
#include <string>

#include <joinery/map.hpp>

int main() {
  joinery::map<std::string, int> counts;
  for (const char* word : {"join", "split", "join", "tree", "split", "join"}) {
    counts = counts.update(word, [](int n) { return n + 1; });
  }
  // Entries come in ascending key order.
  for (const auto& [word, n] : counts) std::cout << word << ": " << n << "\n";

  const auto before = counts;
  counts = counts.insert_or_assign("tree", 10).erase("split");
  std::cout << "now " << counts.size() << " words, tree " << counts.at("tree") << "; before, tree " << before.at("tree")
            << " and split " << before.at("split") << "\n";

  // The set algebra, combining the values of keys in both.
  const joinery::map<std::string, int> more{{"avl", 1}, {"join", 5}};
  const auto total = joinery::union_with([](int a, int b) { return a + b; }, counts, more);
  std::string line;
  for (const auto& [word, n] : total) line += (line.empty() ? "" : ", ") + word + " " + std::to_string(n);
  std::cout << "together: " << line << "\n";
}
