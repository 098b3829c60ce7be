// Union two sets and draw both of them and the result, one SVG file each.
#include <iostream>
#include <string>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

int main() {
  joinery::tree<int> evens;
  joinery::tree<int> threes;
  for (int key = 2; key <= 12; key += 2) evens = joinery::add(key, evens);
  for (int key = 3; key <= 12; key += 3) threes = joinery::add(key, threes);
  const joinery::tree<int> both = joinery::union_(evens, threes);

  // The key printer gives each node its label.
  const auto decimal = [](int key) { return std::to_string(key); };
  try {
    joinery::drawing::draw(decimal, "evens.svg", evens);
    joinery::drawing::draw(decimal, "threes.svg", threes);
    joinery::drawing::draw(decimal, "union.svg", both);
  } catch (const joinery::error& failure) {
    // A file that cannot be written raises Sys_error("<file>: <reason>").
    std::cerr << failure.description() << "\n";
    return 1;
  }
  std::cout << "wrote evens.svg, threes.svg and union.svg\n";
}
