#include "sample.hpp"

#include <stdexcept>

namespace joinery::demo {

int_set of_list(const std::vector<int>& keys) {
  int_set t;
  for (int key : keys) t = add(key, t);
  return t;
}

int_set tree_of_height(std::ptrdiff_t target, int start, bool ascending) {
  // A negative height is never reached; refusing it keeps the loop finite.
  if (target < 0) throw std::invalid_argument("tree_of_height: negative height");
  int_set t;
  for (int key = start; height(t) != target; key = ascending ? key + 1 : key - 1) t = add(key, t);
  return t;
}

const int_set& t1() {
  static const int_set set = of_list({1, 2, 3, 4, 5, 6});
  return set;
}

const int_set& t2() {
  static const int_set set = of_list({5, 6, 7, 8, 9, 10});
  return set;
}

}  // namespace joinery::demo
