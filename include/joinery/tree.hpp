/// \file
/// The ordered-set unit as a whole: `<joinery/set.hpp>`, maps
/// (`<joinery/map.hpp>`), `elements`, the failure kinds the operations
/// raise, std::hash and printing.
#pragma once

#include "../../tree/tree.hpp"
