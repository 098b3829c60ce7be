// Must not compile: a less-than comparator is not a three-way comparison.
#include <functional>

#include "tree/tree.hpp"

int main() {
  joinery::tree<int, std::less<>> t;
  t = joinery::add(1, t);
  return joinery::mem(1, t) ? 0 : 1;
}
