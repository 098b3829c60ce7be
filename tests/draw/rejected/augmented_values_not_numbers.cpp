// Augmented values that are no numbers need a printer.
#include <string>

#include "draw/draw.hpp"
#include "tree/augmented_map.hpp"

struct longest {
  using value_type = std::string;
  static std::string of(const std::string& key) { return key; }
  static std::string combine(const std::string& a, const std::string& b) { return a.size() < b.size() ? b : a; }
  static std::string identity() { return {}; }
};

int main() {
  const joinery::augmented_set<std::string, longest> t{"a", "bb"};
  const auto key = [](const std::string& k) { return k; };
  (void)joinery::drawing::draw_to_string(joinery::drawing::annotated(key, joinery::drawing::augmented_values()), t);
}
