/// \file
/// Pictures of trees: `joinery::drawing::draw` lays a tree out and writes it
/// as an SVG picture; also the header and footer of an HTML log page.
#pragma once

#include "../../draw/draw.hpp"
