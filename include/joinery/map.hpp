/// \file
/// Persistent ordered maps, `joinery::map<Key, Value>`, on the joins of the
/// sets: a map shares records, costs and shapes as the set of its keys does.
/// It brings the set header with it.
#pragma once

#include "../../tree/map.hpp"
