/// \file
/// Pictures of trees: `joinery::drawing::draw` lays a tree out and writes it
/// as an SVG picture, into a file, onto a stream or as a string, in a
/// `joinery::drawing::style`; `draw_versions` draws several versions side by
/// side and marks the records they share; also the header and footer of an
/// HTML log page. The trees are only read; a drawing takes time and memory
/// linear in the number of nodes and never recurses on a tree's height. This
/// header brings the layout, the scene and the picture model with it.
#pragma once

#include "../../draw/draw.hpp"
