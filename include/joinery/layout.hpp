/// \file
/// The tidy layout of binary trees alone (Reingold and Tilford), header-only:
/// `joinery::drawing::lay_out` gives every node of a tree an integer position
/// on a private shadow of it, in time and memory linear in the number of
/// nodes and without recursion, whatever the tree's shape.
#pragma once

#include "../../draw/layout.hpp"
