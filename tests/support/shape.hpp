// The (L k R) notation of tree shapes: a bare key is a node with two empty
// subtrees and a dot is the empty tree, e.g. "((1 2 3) 4 (5 6 .))".
// Also the invariant verifier that the model tests run on every result.
#pragma once

#include <cctype>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tree/set.hpp"

namespace joinery::testing {

namespace detail {

class shape_parser {
 public:
  explicit shape_parser(std::string_view text) : text_(text) {}

  tree<int> parse() {
    tree<int> t = subtree();
    skip_blanks();
    if (at_ != text_.size()) fail("trailing text");
    return t;
  }

 private:
  tree<int> subtree() {
    skip_blanks();
    if (at_ == text_.size()) fail("unexpected end");
    if (text_[at_] == '.') {
      ++at_;
      return {};
    }
    if (text_[at_] != '(') return node(tree<int>{}, key(), tree<int>{});
    ++at_;
    tree<int> left = subtree();
    int k = key();
    tree<int> right = subtree();
    skip_blanks();
    if (at_ == text_.size() || text_[at_] != ')') fail("expected )");
    ++at_;
    return node(std::move(left), k, std::move(right));
  }

  int key() {
    skip_blanks();
    std::size_t end = at_;
    if (end < text_.size() && text_[end] == '-') ++end;
    while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end]))) ++end;
    if (end == at_) fail("expected a key");
    int k = std::stoi(std::string(text_.substr(at_, end - at_)));
    at_ = end;
    return k;
  }

  void skip_blanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }

  [[noreturn]] void fail(const char* why) const {
    throw std::invalid_argument(std::string(why) + " at " + std::to_string(at_) + " in " + std::string(text_));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace detail

// Builds the tree written in the notation with `node`, exactly as written.
inline tree<int> parse_shape(std::string_view text) { return detail::shape_parser(text).parse(); }

// A key as the notation writes it; an entry of a map is written as its key,
// and a key of the fault injection (faults.hpp) as its value.
template <class Key>
std::string key_text(const Key& k) {
  if constexpr (requires { k.first; }) {
    return key_text(k.first);
  } else if constexpr (requires { k.value; }) {
    return std::to_string(k.value);
  } else {
    return std::to_string(k);
  }
}

// Writes a tree in the notation.
template <class Key, class Compare, class Storage, class Balance>
std::string shape(const tree<Key, Compare, Storage, Balance>& t) {
  if (!t) return ".";
  if (!t->left && !t->right) return key_text(t->key);
  return "(" + shape(t->left) + " " + key_text(t->key) + " " + shape(t->right) + ")";
}

// What the verifier found: an empty `fault` means every invariant holds.
struct verdict {
  std::size_t size = 0;
  std::string fault;
};

namespace detail {

template <class Key, class Compare>
std::ptrdiff_t verify(const tree<Key, Compare>& t, const Key* low, const Key* high, bool balanced, verdict& v) {
  if (!t || !v.fault.empty()) return 0;
  const Key& k = t->key;
  if ((low != nullptr && Compare{}(*low, k) >= 0) || (high != nullptr && Compare{}(k, *high) >= 0)) {
    v.fault = "key " + key_text(k) + " out of order";
    return 0;
  }
  const std::ptrdiff_t hl = verify(t->left, low, &k, balanced, v);
  const std::ptrdiff_t hr = verify(t->right, &k, high, balanced, v);
  const std::ptrdiff_t h = 1 + (hl > hr ? hl : hr);
  if (v.fault.empty() && t->height != h) v.fault = "stored height wrong at " + key_text(k);
  if (v.fault.empty() && t->size != 1 + t->left.size() + t->right.size()) {
    v.fault = "stored size wrong at " + key_text(k);
  }
  if (v.fault.empty() && balanced && (hl - hr > 1 || hr - hl > 1)) v.fault = "unbalanced at " + key_text(k);
  ++v.size;
  return h;
}

}  // namespace detail

// Checks search order, stored heights and sizes, and AVL balance unless
// told not to; returns the size and the first fault found.
template <class Key, class Compare>
verdict verify(const tree<Key, Compare>& t, bool balanced = true) {
  verdict v;
  detail::verify<Key, Compare>(t, nullptr, nullptr, balanced, v);
  return v;
}

}  // namespace joinery::testing
