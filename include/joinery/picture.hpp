/// \file
/// The picture model and its SVG writer alone: immutable pictures that share
/// what did not change, and `joinery::pictures::render_svg`, which streams a
/// picture as one SVG document, the same bytes for the same picture; with the
/// formatter that turns the document's numbers into text, for a program that
/// writes numbers as the documents do.
#pragma once

#include "../../picture/number.hpp"
#include "../../picture/picture.hpp"
#include "../../picture/svg.hpp"
