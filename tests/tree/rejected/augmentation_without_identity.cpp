// An augmentation must give a monoid: this one has no identity.
#include "tree/augmented_map.hpp"

struct sum_without_identity {
  using value_type = long;
  static long of(int, int value) { return value; }
  static long combine(long a, long b) { return a + b; }
};

int main() {
  joinery::augmented_map<int, int, sum_without_identity> m;
  m = m.insert(1, 2);
  return static_cast<int>(augmented_value(m));
}
