// Test helpers for the layout: trees written in the (L k R) notation, and
// layouts printed as rows of key:(x, y).
//
// In the notation a bare key is a node without children, a dot is the empty
// tree and (L k R) is a node with key k over L and R, e.g. "(1 2 (3 4 .))".
#pragma once

#include <cctype>
#include <charconv>
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "draw/layout.hpp"
#include "tree/node.hpp"

namespace joinery::drawing::layout_testing {

class shape_parser {
 public:
  explicit shape_parser(std::string_view text) : text_(text) {}

  tree<int> whole() {
    tree<int> t = shape();
    skip_blanks();
    if (at_ != text_.size()) fail("trailing text");
    return t;
  }

 private:
  tree<int> shape() {
    skip_blanks();
    if (at_ == text_.size()) fail("shape expected");
    if (text_[at_] == '.') {
      ++at_;
      return {};
    }
    if (text_[at_] != '(') return node(tree<int>{}, key(), tree<int>{});
    ++at_;
    tree<int> left = shape();
    const int k = key();
    tree<int> right = shape();
    skip_blanks();
    if (at_ == text_.size() || text_[at_] != ')') fail("')' expected");
    ++at_;
    return node(std::move(left), k, std::move(right));
  }

  int key() {
    skip_blanks();
    int k = 0;
    const char* first = text_.data() + at_;
    const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), k);
    if (error != std::errc{}) fail("key expected");
    at_ += static_cast<std::size_t>(end - first);
    return k;
  }

  void skip_blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) ++at_;
  }

  [[noreturn]] void fail(const char* what) const {
    throw std::invalid_argument(std::string(what) + " at " + std::to_string(at_) + " in \"" + std::string(text_) +
                                "\"");
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

inline tree<int> shape(std::string_view text) { return shape_parser(text).whole(); }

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
