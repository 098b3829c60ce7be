/// \file
/// Weight-balanced sets and maps: the balancing scheme
/// `joinery::weight_balanced`, the fourth argument of a tree and the fifth of
/// a map, with the set and map headers it is used with.
#pragma once

#include "../../tree/map.hpp"
#include "../../tree/set.hpp"
#include "../../tree/weight_balanced/weight_balanced.hpp"
