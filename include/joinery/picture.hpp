/// \file
/// The picture model and its SVG writer alone: immutable pictures that share
/// what did not change, and `joinery::pictures::render_svg`, which streams a
/// picture as one SVG document, the same bytes for the same picture.
#pragma once

#include "../../picture/picture.hpp"
#include "../../picture/svg.hpp"
