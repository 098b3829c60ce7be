// The words of a script, one line at a time. Blanks (spaces, tabs,
// carriage returns) separate words; "(", ")", "[", "]" and "=" are words of
// their own wherever they stand; "#" starts a comment that runs to the end
// of the line; a word between double quotes may hold any of these, with \"
// for a quote and \\ for a backslash, and ends on its line. A byte order
// mark at the very start is passed over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error.hpp"

namespace joinery::tool {

enum class token_kind { word, quoted, open_paren, close_paren, open_bracket, close_bracket, equals, end_of_line, end };

struct token {
  token_kind kind = token_kind::end;
  std::string_view text;  // as written, quotes and all
  std::string value;      // a quoted word's content; empty for the others
  place at;
  std::size_t offset = 0;  // of its first byte in the text

  // The word a key or a file name is read from: the content of a quoted
  // word, the text of a plain one.
  [[nodiscard]] std::string_view word() const noexcept { return kind == token_kind::quoted ? value : text; }
  [[nodiscard]] bool is_word() const noexcept { return kind == token_kind::word || kind == token_kind::quoted; }
};

// The text without the UTF-8 byte order mark that some editors put at the
// start of a file: no character of the script, and not counted in columns.
[[nodiscard]] inline std::string_view without_byte_order_mark(std::string_view text) noexcept {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

class lexer {
 public:
  lexer(std::string_view text, std::string file) : text_(without_byte_order_mark(text)), file_(std::move(file)) {}

  // The next word; an end_of_line ends each line, and `end` the text.
  [[nodiscard]] token next();

  [[nodiscard]] const std::string& file() const noexcept { return file_; }
  [[nodiscard]] origin at(place p) const { return {file_, p}; }
  // The text from the start of `first` to the end of `last`.
  [[nodiscard]] std::string_view span(const token& first, const token& last) const noexcept {
    return text_.substr(first.offset, last.offset + last.text.size() - first.offset);
  }

 private:
  [[nodiscard]] place here() const noexcept { return {line_, static_cast<long>(at_ - line_start_) + 1}; }
  [[nodiscard]] token quoted_word();

  std::string_view text_;
  std::string file_;
  std::size_t at_ = 0;
  std::size_t line_start_ = 0;
  long line_ = 1;
};

}  // namespace joinery::tool
