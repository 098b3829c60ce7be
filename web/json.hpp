// The little JSON that the playground's page reads: strings escaped for
// it, and numbers written by the pictures' formatters, locale-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../picture/number.hpp"

namespace joinery::web {

// `text` as a JSON string, quotes included. Bytes at or above 0x80 pass
// as they are: the page decodes the whole answer as UTF-8.
[[nodiscard]] inline std::string json_string(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

[[nodiscard]] inline std::string json_number(long long value) { return pictures::d_text(value); }
[[nodiscard]] inline std::string json_number(double value) { return pictures::g_text(value); }

}  // namespace joinery::web
