// The program of both consumer projects: the version, a set, a query, and
// one picture.
#include <iostream>
#include <string>

#include "draw/draw.hpp"
#include "joinery/version.hpp"
#include "tree/tree.hpp"

int main() {
  std::cout << "joinery " << joinery::version_string << "\n";
  joinery::tree<int> squares;
  for (int n = 1; n <= 5; ++n) squares = joinery::add(n * n, squares);
  std::string keys;
  for (const int key : joinery::elements(squares)) keys += " " + std::to_string(key);
  std::cout << "squares:" << keys << "\n";
  std::cout << "holds 16: " << (joinery::mem(16, squares) ? "yes" : "no") << "\n";
  joinery::drawing::draw([](int key) { return std::to_string(key); }, "squares.svg", squares);
}
