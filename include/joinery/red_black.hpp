/// \file
/// Red-black sets and maps: the balancing scheme `joinery::red_black`, the
/// fourth argument of a tree and the fifth of a map, with the set and map
/// headers it is used with.
#pragma once

#include "../../tree/map.hpp"
#include "../../tree/red_black/red_black.hpp"
#include "../../tree/set.hpp"
