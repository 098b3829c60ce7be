// Byte-exact comparison of documents. A mismatch reports where the two first
// differ and the bytes around that place in both, rather than two whole
// documents of a megabyte or two that differ in a single byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace joinery::testing {

namespace detail {

// The bytes of `text` from `from` for up to `count` bytes, printable ASCII as
// it is and every other byte escaped, so that a line feed or a stray control
// byte shows.
inline std::string excerpt(std::string_view text, std::size_t from, std::size_t count) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text.substr(std::min(from, text.size()), count)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xf];
    }
  }
  return shown;
}

}  // namespace detail

// Whether `actual` is exactly `expected`. On a mismatch: the offset of the
// first differing byte (or of the end of the shorter text), both lengths, and
// the bytes of each from a little before that offset to a little after it.
inline ::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first - expected.begin());
  constexpr std::size_t before = 40;
  constexpr std::size_t after = 40;
  const std::size_t from = at > before ? at - before : 0;
  // The texts agree up to `at`, so the mark stands at the same place under both.
  const std::size_t mark = detail::excerpt(expected, from, at - from).size();
  return ::testing::AssertionFailure() << "the bytes first differ at offset " << at << " (expected " << expected.size()
                                       << " bytes, got " << actual.size() << "); from offset " << from << ":\n"
                                       << "  expected: " << detail::excerpt(expected, from, at - from + after) << "\n"
                                       << "  actual:   " << detail::excerpt(actual, from, at - from + after) << "\n"
                                       << "            " << std::string(mark, ' ') << "^";
}

// Whether `actual` is exactly the content of the file `expected`.
inline ::testing::AssertionResult same_bytes_as_file(const std::filesystem::path& expected, std::string_view actual) {
  std::ifstream in(expected, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "cannot read the expected document " << expected;
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return same_bytes(content, actual) << "\n  (expected: " << expected.string() << ")";
}

}  // namespace joinery::testing
