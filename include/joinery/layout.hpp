/// \file
/// The tidy layout of binary trees alone (Reingold and Tilford), header-only.
#pragma once

#include "../../draw/layout.hpp"
