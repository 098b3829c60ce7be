// The one place where the tool draws. Every picture it writes, into a
// file, onto standard output or onto the HTML page, comes from draw_into;
// the pictures of a page's steps, which show a set beside the version it
// came from with the records they share marked, from draw_step_into.
//
// The drawing options are the tool's own (options.hpp); library_style turns
// them into the library's style, whose defaults stand where an option is
// not set, so that a run with none draws exactly what `draw` draws.
#pragma once

#include <string>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

#include "keys.hpp"
#include "options.hpp"

namespace joinery::tool {

// The library's style for the options given.
[[nodiscard]] drawing::style library_style(const drawing_options& options);

// Raises, at the first option given, when the options make no style the
// library takes (a size out of its range, say).
void check_drawing_options(const drawing_options& options);

template <class Key>
void draw_into(const drawing_options& options, const tree<Key>& t, const std::string& file) {
  drawing::draw([](const Key& k) { return key_label(k); }, file, t, library_style(options));
}

// A set beside the version it came from, the records they share marked;
// `before` empty draws `after` alone.
template <class Key>
void draw_step_into(const drawing_options& options, const tree<Key>& before, const tree<Key>& after,
                    const std::string& file) {
  if (!before) {
    draw_into(options, after, file);
    return;
  }
  drawing::draw_versions([](const Key& k) { return key_label(k); }, file, {before, after}, library_style(options));
}

}  // namespace joinery::tool
