// A map's fold step with the accumulator first: refused with one message
// that gives the order.
#include <string>

#include "tree/tree.hpp"

int main() {
  const joinery::map<int, int> m{{1, 10}};
  const std::string text = joinery::fold(
      [](std::string t, int key, int value) { return t + std::to_string(key + value); }, m, std::string());
  return text == "11" ? 0 : 1;
}
