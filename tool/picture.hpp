// The one place where the tool draws. Every picture it writes, into a
// file, onto standard output or onto the HTML page, comes from draw_into;
// the pictures of a page's steps, which show a set beside the version it
// came from, from draw_step_into.
//
// The drawing options are the tool's own (options.hpp); the library's
// default drawing is what they give when none is set. The library draws
// only that today, so a run that sets any is refused before it starts,
// at the first option set (check_drawing_options).
#pragma once

#include <string>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

#include "keys.hpp"
#include "options.hpp"

namespace joinery::tool {

// Raises at the first drawing option set, while the library has none.
void check_drawing_options(const drawing_options& style);

template <class Key>
void draw_into(const drawing_options& style, const tree<Key>& t, const std::string& file) {
  // WIRING (drawing options): drawing::draw(label, file, t, library_style(style)).
  (void)style;
  drawing::draw([](const Key& k) { return key_label(k); }, file, t);
}

// A set beside the version it came from, the records they share marked;
// `before` empty draws `after` alone.
template <class Key>
void draw_step_into(const drawing_options& style, const tree<Key>& before, const tree<Key>& after,
                    const std::string& file) {
  // WIRING (shared records): when `before` is a set,
  // drawing::draw_versions(label, file, {before, after}, library_style(style)).
  (void)before;
  draw_into(style, after, file);
}

}  // namespace joinery::tool
