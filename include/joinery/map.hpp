/// \file
/// Persistent ordered maps, `joinery::map<Key, Value>`, on the joins of the
/// sets.
#pragma once

#include "../../tree/map.hpp"
