// The command line of joinery-draw, read into one struct: what to draw,
// where to, and how. Reading checks everything that can be checked before
// any work, and raises a tool_error at "<command line>" (the arguments
// after the program's name, joined by single spaces).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error.hpp"

namespace joinery::tool {

// A colour as written, "#RRGGBB" or "#RGB": sRGB components of 0 to 255.
struct colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const colour&, const colour&) = default;
};

// How pictures are drawn; each unset option keeps the library's default.
struct drawing_options {
  std::optional<double> millimetres_per_unit;  // --scale
  std::optional<double> radius;                // --radius, of a node's disc, in layout units
  std::optional<double> font_size;             // --font-size, in layout units
  std::optional<double> stroke_width;          // --stroke-width, in layout units
  std::optional<colour> fill;                  // --fill, of the discs
  std::optional<colour> ink;                   // --ink, of rings, edges and labels
  std::optional<colour> background;            // --background
  std::optional<colour> shared_fill;           // --shared-fill, of records two versions share
  bool spacing_fits_labels = false;            // --spread-labels: nodes spaced so that no labels overlap
  std::optional<double> fit_width_mm;          // --fit: the document's width, in millimetres
  // The first option of these given, and where: what a refusal names.
  std::optional<std::pair<std::string, place>> first_given;
};

// A word of the command line and where it stands.
struct argument {
  std::string text;
  place at;
};

struct options {
  bool help = false;
  bool version = false;
  bool strings = false;            // --strings: keys are strings
  bool trace = false;              // --trace: the page shows the joins of each operation
  std::optional<argument> output;  // -o FILE
  std::optional<argument> script;  // -f SCRIPT
  std::optional<argument> html;    // --html FILE
  std::vector<argument> keys;      // the keys on the command line
  drawing_options style;
  place asked_at;  // of --help or --version, whose text goes to standard output
};

[[nodiscard]] options parse_options(int argc, const char* const* argv);

// The text of --help, and of --version.
[[nodiscard]] std::string help_text();
[[nodiscard]] std::string version_text();

}  // namespace joinery::tool
