/// \file
/// Set algebra on every core: `union_`, `inter`, `diff`, `subset`,
/// `partition`, `build`, `add_many`, `remove_many` and the maps'
/// `union_with` with an execution policy first, `joinery::execution::seq`
/// or `joinery::execution::par`; the parallel results are the sequential
/// ones record for record. Needs oneTBB: link `joinery::parallel`.
#pragma once

#include "../../tree/parallel.hpp"
