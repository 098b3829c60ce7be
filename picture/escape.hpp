/// \file
/// The escaping of the texts a document holds, a font family in an attribute
/// value or a text as element content, by one table for both: whatever bytes
/// a text holds, the document stays well-formed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace joinery::pictures {

/// `text` as a document holds it: `<`, `>`, the double quote and `&` as
/// entities; bytes below 32 other than tab, line feed and carriage return,
/// and every byte that is not part of a well-formed UTF-8 sequence, as
/// U+FFFD (one per byte); well-formed sequences of U+FFFE and U+FFFF, which
/// are no XML characters, as one U+FFFD each; everything else, apostrophe
/// included, unchanged. So whatever bytes a text holds, the document stays
/// well-formed. Linear in the length of `text`; throws only `std::bad_alloc`.
[[nodiscard]] std::string xml_escaped(std::string_view text);

namespace detail {

// What one byte becomes; bytes of 128 and above need a look at the bytes
// after them.
enum class byte_class : std::uint8_t { copy, entity, replace, multibyte };

inline constexpr std::array<byte_class, 256> byte_classes = [] {
  std::array<byte_class, 256> table{};
  for (std::size_t b = 0; b < 32; ++b) table[b] = byte_class::replace;
  table['\t'] = table['\n'] = table['\r'] = byte_class::copy;
  table['<'] = table['>'] = table['"'] = table['&'] = byte_class::entity;
  for (std::size_t b = 128; b < 256; ++b) table[b] = byte_class::multibyte;
  return table;
}();

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

[[nodiscard]] inline byte_class class_of(char c) noexcept { return byte_classes[static_cast<unsigned char>(c)]; }

// The entity of a byte of class `entity`.
[[nodiscard]] std::string_view entity(char c) noexcept;

// The length of the well-formed UTF-8 sequence that starts `rest`, whose
// first byte is 128 or more, or 0 when there is none.
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view rest) noexcept;

// Whether a well-formed sequence is an XML character: U+FFFE and U+FFFF are
// not.
[[nodiscard]] inline bool xml_character(std::string_view sequence) noexcept {
  return !(sequence.size() == 3 && sequence.substr(0, 2) == "\xEF\xBF" &&
           static_cast<unsigned char>(sequence[2]) >= 0xBE);
}

// Appends the escaped text to `out`, which has append(std::string_view).
template <class Out>
void append_escaped(Out& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // The run of bytes that need nothing goes in one append.
    std::size_t run = i;
    while (run < text.size() && class_of(text[run]) == byte_class::copy) ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    switch (class_of(text[i])) {
      case byte_class::entity:
        out.append(entity(text[i]));
        ++i;
        break;
      case byte_class::multibyte:
        if (const std::size_t length = utf8_sequence_length(text.substr(i)); length != 0) {
          const std::string_view sequence = text.substr(i, length);
          out.append(xml_character(sequence) ? sequence : replacement_character);
          i += length;
        } else {
          out.append(replacement_character);
          ++i;
        }
        break;
      case byte_class::replace:
        out.append(replacement_character);
        ++i;
        break;
      case byte_class::copy:
        break;
    }
  }
}

}  // namespace detail

}  // namespace joinery::pictures
