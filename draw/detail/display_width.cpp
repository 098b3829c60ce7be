#include "display_width.hpp"

#include <algorithm>

#include "../../picture/escape.hpp"
#include "display_widths.hpp"

namespace joinery::drawing::detail {
namespace {

// The code point of a well-formed sequence of 2 to 4 bytes.
char32_t code_point(std::string_view sequence) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
  const std::size_t n = sequence.size();
  char32_t c = byte(0) & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) c = c << 6 | (byte(i) & 0x3F);
  return c;
}

std::size_t columns_of(char32_t c) noexcept {
  const auto after = std::upper_bound(display_widths.begin(), display_widths.end(), c,
                                      [](char32_t x, const width_range& r) { return x < r.first; });
  if (after == display_widths.begin()) return 1;
  const width_range& r = *(after - 1);
  return c <= r.last ? r.columns : 1;
}

}  // namespace

std::size_t display_columns(std::string_view label) noexcept {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < label.size();) {
    if (static_cast<unsigned char>(label[i]) < 0x80) {
      ++columns;
      ++i;
      continue;
    }
    const std::size_t length = pictures::detail::utf8_sequence_length(label.substr(i));
    if (length == 0) {
      ++columns;
      ++i;
      continue;
    }
    const std::string_view sequence = label.substr(i, length);
    columns += pictures::detail::xml_character(sequence) ? columns_of(code_point(sequence)) : 1;
    i += length;
  }
  return columns;
}

}  // namespace joinery::drawing::detail
