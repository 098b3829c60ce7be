// The ordered-set unit as a whole: the set header (set.hpp), with the list
// of keys (`elements`), the failure kinds that the operations raise, and the
// tree in the standard library's protocols: std::hash and printing.
#pragma once

#include "tree/elements.hpp"
#include "tree/failure.hpp"
#include "tree/hash.hpp"
#include "tree/map.hpp"
#include "tree/print.hpp"
#include "tree/set.hpp"
