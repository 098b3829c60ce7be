/// \file
/// Pictures of trees: `joinery::drawing::draw` lays a tree out and writes it
/// as an SVG picture, into a file, onto a stream or as a string, in a
/// `joinery::drawing::style`; `draw_versions` draws several versions side by
/// side and marks the records they share; also the header and footer of an
/// HTML log page.
#pragma once

#include "../../draw/draw.hpp"
