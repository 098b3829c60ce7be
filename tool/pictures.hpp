// The one place where the tool draws. Every picture it writes, into a
// file, onto standard output or onto the page, is drawn here onto a sink in
// the run's style; the picture of a statement that changed a set shows it
// beside the version it came from, with the records they share marked.
#pragma once

#include <joinery/draw.hpp>

#include "keys.hpp"

namespace joinery::tool {

// Each node's label, its key as the tool writes it.
inline constexpr auto label_of = [](const auto& key) -> decltype(auto) { return key_label(key); };

template <class Tree>
void draw_set(pictures::byte_sink& sink, const drawing::style& s, const Tree& t) {
  drawing::draw(label_of, sink, t, s);
}

// `after` beside `before`, the records they share marked; `before` empty
// draws `after` alone.
template <class Tree>
void draw_step(pictures::byte_sink& sink, const drawing::style& s, const Tree& before, const Tree& after) {
  if (!before) {
    draw_set(sink, s, after);
    return;
  }
  drawing::draw_versions(label_of, sink, {before, after}, s);
}

}  // namespace joinery::tool
