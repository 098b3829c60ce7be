// What a drawing shows of a record beyond its key: the colour that its
// balancing scheme keeps in it, and the number written beside its disc.
// Both are read from the subtree rooted at the record: its size, or the
// fields that the schemes' record data declare (`red`, `black_height`,
// `priority`); a tree whose records lack a field shows nothing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "../picture/number.hpp"
#include "scene.hpp"
#include "style.hpp"

namespace joinery::drawing::detail {

// Whether the records of `Tree` keep a red-black colour.
template <class Tree>
inline constexpr bool keeps_colour = requires(const typename Tree::record& r) {
  r.red;
};

// The colour of the root of the non-empty tree `t`, as its disc shows it.
template <class Tree>
[[nodiscard]] disc_colour colour_of(const Tree& t) noexcept {
  if constexpr (keeps_colour<Tree>) {
    return t->red != 0 ? disc_colour::red : disc_colour::black;
  } else {
    return disc_colour::none;
  }
}

// The number that `a` writes beside the root of the non-empty tree `t`,
// whose height is `height`, or nothing when its records keep none.
template <class Tree>
[[nodiscard]] bool annotation_number(annotation a, const Tree& t, std::ptrdiff_t height, long long& number) noexcept {
  using record = typename Tree::record;
  switch (a) {
    case annotation::none:
      return false;
    case annotation::height:
      number = height;
      return true;
    case annotation::size:
      number = static_cast<long long>(t.size());
      return true;
    case annotation::weight:
      number = static_cast<long long>(t.size()) + 1;
      return true;
    case annotation::priority:
      if constexpr (requires(const record& r) { r.priority; }) {
        // Thousandths of 2^32, rounded down: the order of the priorities is
        // kept, ties aside.
        number = static_cast<long long>((static_cast<std::uint64_t>(t->priority) * 1000) >> 32);
        return true;
      }
      return false;
    case annotation::black_height:
      if constexpr (requires(const record& r) { r.black_height; }) {
        number = static_cast<long long>(t->black_height);
        return true;
      }
      return false;
  }
  return false;
}

// The text of that number in `buffer`, or an empty text.
template <class Tree>
[[nodiscard]] std::string_view annotation_text(annotation a, const Tree& t, std::ptrdiff_t height,
                                               char (&buffer)[pictures::number_text_capacity]) noexcept {
  long long number = 0;
  if (!annotation_number(a, t, height, number)) return {};
  return {buffer, static_cast<std::size_t>(pictures::format_d(buffer, number) - buffer)};
}

// Visits every non-empty subtree of `t` in pre-order, the order in which
// its shadow holds the nodes, with a stack of its own.
template <class Tree, class Visit>
void for_each_subtree(const Tree& t, Visit&& visit) {
  std::vector<const Tree*> pending;
  if (t) pending.push_back(&t);
  while (!pending.empty()) {
    const Tree& at = *pending.back();
    pending.pop_back();
    visit(at);
    if (at->right) pending.push_back(&at->right);
    if (at->left) pending.push_back(&at->left);
  }
}

}  // namespace joinery::drawing::detail
