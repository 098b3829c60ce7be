/// \file
/// The set header: persistent ordered sets, `joinery::set<Key>` (the same
/// type as `joinery::tree<Key>`), with every operation on them but the list
/// of keys, the failure kinds, hashing and printing, which `<joinery/tree.hpp>`
/// adds. Light to parse: it brings no heavy standard header.
#pragma once

#include "../../tree/set.hpp"
