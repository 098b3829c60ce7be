// std::map's insert returns a pair; a map's returns the new map, and the
// compiler's refusal shows the line that says so.
#include "tree/tree.hpp"

int main() {
  const joinery::map<int, int> m;
  auto [it, inserted] = m.insert({7, 1});
  return inserted ? 0 : 1;
}
