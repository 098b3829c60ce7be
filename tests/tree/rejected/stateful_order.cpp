// A comparison that carries state, given to a constructor: refused, since
// the tree would compare with one default-constructed and not keep it.
#include <vector>

#include "tree/tree.hpp"

struct modulo {
  int base = 10;
  bool operator()(int a, int b) const { return a % base < b % base; }
};

int main() {
  const std::vector<int> keys{1, 12, 23};
  const joinery::set<int, modulo> s(keys.begin(), keys.end(), modulo{7});
  return s.size() == 3 ? 0 : 1;
}
