#include "picture/number.hpp"

#include <charconv>

namespace joinery::pictures {

// std::to_chars with a precision is specified to produce what printf does in
// the "C" locale with "%.*g", so the general format with precision 6 is "%g".
char* format_g(char* first, double value) noexcept {
  const auto result =
      std::to_chars(first, first + number_text_capacity, value, std::chars_format::general, 6);
  return result.ptr;
}

char* format_d(char* first, long long value) noexcept {
  return std::to_chars(first, first + number_text_capacity, value).ptr;
}

std::string g_text(double value) {
  char buffer[number_text_capacity];
  return {buffer, format_g(buffer, value)};
}

std::string d_text(long long value) {
  char buffer[number_text_capacity];
  return {buffer, format_d(buffer, value)};
}

}  // namespace joinery::pictures
