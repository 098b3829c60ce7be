/// \file
/// The picture model and its SVG writer alone.
#pragma once

#include "../../picture/picture.hpp"
#include "../../picture/svg.hpp"
