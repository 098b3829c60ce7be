// A plain tree keeps no augmented values to write.
#include <string>

#include "draw/draw.hpp"
#include "tree/tree.hpp"

int main() {
  const joinery::tree<int> t{1, 2, 3};
  const auto key = [](int k) { return std::to_string(k); };
  (void)joinery::drawing::draw_to_string(joinery::drawing::annotated(key, joinery::drawing::augmented_values()), t);
}
