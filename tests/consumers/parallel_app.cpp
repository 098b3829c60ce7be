// A consumer of the parallel forms, built where oneTBB is found: only
// <joinery/parallel.hpp> and the target joinery::parallel reach it.
#include <iostream>
#include <vector>

#include <joinery/parallel.hpp>

int main() {
  std::vector<int> evens;
  std::vector<int> threes;
  for (int n = 0; n < 100000; ++n) {
    evens.push_back(2 * n);
    threes.push_back(3 * n);
  }
  const auto a = joinery::build<joinery::set<int>>(joinery::execution::par, evens);
  const auto b = joinery::build<joinery::set<int>>(joinery::execution::par, threes);
  std::cout << "multiples of 2 or 3: " << joinery::union_(joinery::execution::par, a, b).size() << "\n";
}
