// A fold step written as std::accumulate's, accumulator first: refused with
// one message that gives the order.
#include <string>

#include "tree/tree.hpp"

int main() {
  const joinery::set<int> s{1, 2, 3};
  const std::string digits =
      joinery::fold([](std::string text, int key) { return text + std::to_string(key); }, s, std::string());
  return digits == "123" ? 0 : 1;
}
