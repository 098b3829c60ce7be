// The program of the consumer projects: the version, a set, a query, and
// one picture. Only <joinery/...> reaches it: no folder of joinery's source
// tree with a generic name is on its include path.
#include <iostream>
#include <string>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>
#include <joinery/version.hpp>

#if __has_include("tree/tree.hpp") || __has_include("draw/draw.hpp") || __has_include("picture/svg.hpp")
#error "a folder of joinery's source tree is on the include path"
#endif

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
