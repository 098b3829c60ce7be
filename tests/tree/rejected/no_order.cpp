// A key type with no order of its own, in a tree with the default
// comparison: refused with one message that says what to give it.
#include "tree/tree.hpp"

struct point {
  int x;
  int y;
};

int main() {
  joinery::tree<point> points;
  points = points.insert(point{1, 2});
  return points.contains(point{1, 2}) ? 0 : 1;
}
