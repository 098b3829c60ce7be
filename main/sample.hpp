// The demonstration's sets of integer keys: how they are built, and the two
// sample sets that the scenarios share.
#pragma once

#include <cstdint>
#include <vector>

#include <joinery/tree.hpp>

namespace joinery::demo {

using int_set = tree<int>;

// The keys inserted one after the other with `add`, first to last; a
// repeated key changes nothing.
[[nodiscard]] int_set of_list(const std::vector<int>& keys);

// Consecutive keys from `start`, upwards when `ascending`, else downwards,
// inserted until the tree's height is `height` (0 gives the empty tree).
// With the AVL join that takes 2^(height-1) keys.
[[nodiscard]] int_set tree_of_height(std::ptrdiff_t height, int start, bool ascending);

// The sample sets: keys 1 to 6 and keys 5 to 10, built on first use.
[[nodiscard]] const int_set& t1();
[[nodiscard]] const int_set& t2();

}  // namespace joinery::demo
