// Must not compile: doubles are only partially ordered by <=> (NaN).
#include "tree/tree.hpp"

int main() {
  joinery::tree<double> t;
  t = joinery::add(1.0, t);
  return joinery::mem(1.0, t) ? 0 : 1;
}
