// The two kinds of keys the tool draws: signed 64-bit integers, ordered
// numerically, and strings (with --strings), ordered byte by byte. Each is
// read from the text of one word, and printed on its node as its label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "error.hpp"

namespace joinery::tool {

// Longer keys are refused: a label of more than this is no key a reader
// meant to type, but a quote left open or a file given in the wrong place.
inline constexpr std::size_t longest_key = 100;

// The key that `text` writes (an integer: decimal digits after an optional
// sign); raises at `where` what is wrong with it.
template <class Key>
[[nodiscard]] Key read_key(std::string_view text, const origin& where);

template <>
[[nodiscard]] std::int64_t read_key<std::int64_t>(std::string_view text, const origin& where);
template <>
[[nodiscard]] std::string read_key<std::string>(std::string_view text, const origin& where);

// The text written on a key's node, and in captions.
[[nodiscard]] std::string key_label(std::int64_t key);
[[nodiscard]] inline const std::string& key_label(const std::string& key) { return key; }

// Whether keys of this kind are integers, which `even` and `odd` need.
template <class Key>
inline constexpr bool integer_keys = std::is_same_v<Key, std::int64_t>;

}  // namespace joinery::tool
