/// \file
/// Treap sets and maps: the balancing scheme `joinery::treap`, the fourth
/// argument of a tree and the fifth of a map, with the set and map headers
/// it is used with.
#pragma once

#include "../../tree/map.hpp"
#include "../../tree/set.hpp"
#include "../../tree/treap/treap.hpp"
