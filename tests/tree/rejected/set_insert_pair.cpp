// std::set's insert returns a pair; a set's returns the new set, and the
// compiler's refusal shows the line that says so.
#include "tree/tree.hpp"

int main() {
  const joinery::set<int> s;
  auto [it, inserted] = s.insert(7);
  return inserted ? 0 : 1;
}
