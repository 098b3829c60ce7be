// The command line of joinery-draw, read into one struct: what to draw,
// where to, and how. Reading checks everything that can be checked before
// any work, and raises a tool_error at "<command line>" (the arguments
// after the program's name, joined by single spaces). The drawing options
// are read straight into the library's style, each checked by the
// library's rule for its member and refused at its value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <joinery/draw.hpp>

#include "balance.hpp"
#include "error.hpp"

namespace joinery::tool {

// A word of the command line and where it stands.
struct argument {
  std::string text;
  place at;
};

// The style the tool draws in when no option changes it: the library's
// default, with labels centred by the columns their characters take, which
// is the same for ASCII keys.
[[nodiscard]] drawing::style tool_style();

struct options {
  bool help = false;
  bool version = false;
  bool strings = false;            // --strings: keys are strings
  bool trace = false;              // --trace: the page shows the joins of each operation
  balance scheme = balance::avl;   // --balance NAME: the scheme the script runs under
  bool compare = false;            // --compare: the page shows every set under every scheme
  bool annotate_kept = false;      // --annotate scheme: each scheme's pictures show what it keeps
  std::optional<argument> output;  // -o FILE
  std::optional<argument> script;  // -f SCRIPT
  std::optional<argument> html;    // --html FILE
  std::vector<argument> keys;      // the keys on the command line
  drawing::style style = tool_style();
  place asked_at;  // of --help or --version, whose text goes to standard output
};

[[nodiscard]] options parse_options(int argc, const char* const* argv);

// The style of the pictures of sets of the scheme `b`: the run's, writing
// beside the discs what `b` keeps under --annotate scheme.
[[nodiscard]] drawing::style style_under(const options& o, balance b);

// The text of --help, and of --version.
[[nodiscard]] std::string help_text();
[[nodiscard]] std::string version_text();

}  // namespace joinery::tool
