// Pictures of trees as SVG files.
//
// draw(key_printer, file_name, t) lays `t` out, composes its scene (the key
// printer turns each key into its label, once per node, before the file is
// touched) and writes one SVG document into `file_name`, created or emptied
// (permissions 0666 before the umask; no directory is created). The file is
// closed on every path. A file that cannot be opened, written or closed
// raises Sys_error("<file name>: <the system's message>").
//
// Time and memory are linear in the size of the tree, and no step recurses
// on its height, so trees of any shape can be drawn.
#pragma once

#include <string>
#include <utility>

#include "draw/html_log.hpp"
#include "draw/layout.hpp"
#include "draw/scene.hpp"
#include "tree/node.hpp"

namespace joinery::drawing {

// Writes a composed scene as an SVG document into a file.
void write_scene(const std::string& file_name, const scene& composed);

template <class KeyPrinter, class Key, class Compare>
void draw(KeyPrinter&& key_printer, const std::string& file_name, const tree<Key, Compare>& t) {
  // The shadow tree is dropped as soon as the picture is composed.
  const scene composed = [&] {
    const shadow_tree<Key> laid_out = lay_out(t);
    return compose(laid_out, key_printer);
  }();
  write_scene(file_name, composed);
}

}  // namespace joinery::drawing
