// A balancing scheme that is not one (no record data, no join): refused
// with one message that says what a scheme gives.
#include "tree/tree.hpp"

struct not_a_scheme {};

int main() {
  joinery::tree<int, std::compare_three_way, joinery::pooled, not_a_scheme> t;
  t = t.insert(1);
  return t.contains(1) ? 0 : 1;
}
