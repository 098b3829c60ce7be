// How many columns of a monospace font a label takes when its characters,
// rather than its bytes, are counted: two for a wide or fullwidth
// character (the ideographs, kana and hangul of East Asian scripts, most
// emoji), none for a combining mark or a format character, one for any
// other. A byte that begins no well-formed UTF-8 sequence, and every
// character that the document cannot hold, is written as U+FFFD and takes
// one column, so ASCII text takes one column a byte.
#pragma once

#include <cstddef>
#include <string_view>

namespace joinery::drawing::detail {

[[nodiscard]] std::size_t display_columns(std::string_view label) noexcept;

}  // namespace joinery::drawing::detail
