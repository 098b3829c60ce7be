/// \file
/// The ordered-set unit as a whole: the set header (set.hpp) and maps
/// (map.hpp), with the list of keys (`elements`), the failure kinds that the
/// operations raise, and the tree in the standard library's protocols:
/// `std::hash` and printing. Include it as `<joinery/tree.hpp>`.
#pragma once

#include "elements.hpp"
#include "failure.hpp"
#include "hash.hpp"
#include "map.hpp"
#include "print.hpp"
#include "set.hpp"
