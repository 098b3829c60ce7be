#include "keys.hpp"

#include <charconv>
#include <system_error>

#include <joinery/picture.hpp>

namespace joinery::tool {

namespace {

void check_length(std::string_view text, const origin& where) {
  if (text.size() > longest_key) {
    throw where.error("key too long: " + std::to_string(text.size()) + " bytes, at most " +
                      std::to_string(longest_key));
  }
}

}  // namespace

template <>
std::int64_t read_key<std::int64_t>(std::string_view text, const origin& where) {
  check_length(text, where);
  std::int64_t key = 0;
  // A plus sign before the digits, as people write a positive number.
  const char* const start =
      text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9' ? text.data() + 1 : text.data();
  const char* const end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(start, end, key);
  if (fault == std::errc::result_out_of_range) throw where.error("number out of range: " + shown(text));
  if (fault != std::errc{} || stop != end) throw where.error("bad number: " + shown(text));
  return key;
}

template <>
std::string read_key<std::string>(std::string_view text, const origin& where) {
  check_length(text, where);
  return std::string(text);
}

std::string key_label(std::int64_t key) { return pictures::d_text(key); }

}  // namespace joinery::tool
