/// \file
/// Augmented maps and sets, `joinery::augmented_map<Key, Value,
/// Augmentation>` and `joinery::augmented_set<Key, Augmentation>`: maps and
/// sets whose records also keep the combination of their subtrees' values,
/// and the queries that read it in O(log n). It brings the map and set
/// headers with it.
#pragma once

#include "../../tree/augmented_map.hpp"
