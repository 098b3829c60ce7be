// Test helpers for the layout: trees written in the (L k R) notation, and
// layouts printed as rows of key:(x, y).
//
// In the notation a bare key is a node without children, a dot is the empty
// tree and (L k R) is a node with key k over L and R, e.g. "(1 2 (3 4 .))".
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "draw/layout.hpp"
#include "shape.hpp"
#include "tree/set.hpp"

namespace joinery::drawing::layout_testing {

// Trees written in the (L k R) notation of the shared test helper.
inline tree<int> shape(std::string_view text) { return testing::parse_shape(text); }

// The positions row by row, each row from left to right (breadth first), as
// "k:(x, y)" separated by single spaces.
inline std::string positions(const shadow_tree<int>& laid_out) {
  std::string text;
  std::deque<const layout_node<int>*> queue;
  if (laid_out.root() != nullptr) queue.push_back(laid_out.root());
  while (!queue.empty()) {
    const layout_node<int>* n = queue.front();
    queue.pop_front();
    if (!text.empty()) text += ' ';
    text += std::to_string(n->info.second) + ":(" + std::to_string(n->xcoord) + ", " + std::to_string(n->ycoord) + ")";
    if (n->llink != nullptr) queue.push_back(n->llink);
    if (n->rlink != nullptr) queue.push_back(n->rlink);
  }
  return text;
}

// The shadow node holding `key`, or null.
template <class Shadow>
auto* find(Shadow& shadow, int key) {
  for (auto& n : shadow.nodes())
    if (n.info.second == key) return &n;
  return static_cast<decltype(&shadow.nodes()[0])>(nullptr);
}

}  // namespace joinery::drawing::layout_testing
