// An augmentation of a map gives the value of an entry from its key and
// value: this one only has the value of a key, as for a set.
#include "tree/augmented_map.hpp"

struct sum_of_keys {
  using value_type = long;
  static long of(int key) { return key; }
  static long combine(long a, long b) { return a + b; }
  static long identity() { return 0; }
};

int main() {
  joinery::augmented_map<int, int, sum_of_keys> m;
  m = m.insert(1, 2);
  return static_cast<int>(augmented_value(m));
}
