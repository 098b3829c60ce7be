// A map whose keys have no order of their own, with the default
// comparison: refused with the set's message, not built with every key
// equivalent to every other.
#include "tree/tree.hpp"

struct point {
  int x;
  int y;
};

int main() {
  joinery::map<point, int> counts;
  counts = counts.insert(point{1, 2}, 1);
  return counts.contains(point{1, 2}) ? 0 : 1;
}
