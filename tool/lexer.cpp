/*
 * Cuts a text into tokens on demand, keeping only a position, a line number and the start of that
 * line. Blanks and a comment are skipped first; the next byte then decides between a line end, a
 * quoted word, punctuation and a plain word. Token texts are views, so the script's text must
 * outlive them.
 */
#include "lexer.hpp"

namespace joinery::tool {

namespace {

bool blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r'; }

// Bytes that end a plain word.
bool delimiter(char c) noexcept {
  switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '(':
    case ')':
    case '[':
    case ']':
    case '=':
    case '#':
    case '"':
      return true;
    default:
      return false;
  }
}

token_kind punctuation(char c) noexcept {
  switch (c) {
    case '(':
      return token_kind::open_paren;
    case ')':
      return token_kind::close_paren;
    case '[':
      return token_kind::open_bracket;
    case ']':
      return token_kind::close_bracket;
    case '=':
      return token_kind::equals;
    default:
      return token_kind::word;
  }
}

}  // namespace

token lexer::next() {
  while (at_ < text_.size() && blank(text_[at_])) ++at_;
  // Stops before the line feed, so a line with only a comment still gives its end_of_line.
  if (at_ < text_.size() && text_[at_] == '#') {
    while (at_ < text_.size() && text_[at_] != '\n') ++at_;
  }
  token t;
  t.at = here();
  t.offset = at_;
  if (at_ == text_.size()) {
    // A last line without its line feed still ends as a line.
    if (line_start_ < at_) {
      // Moving the line start here makes the next call return `end`: "a b" without a line feed
      // gives a, b, end_of_line, end.
      line_start_ = at_;
      t.kind = token_kind::end_of_line;
    }
    return t;
  }
  const char c = text_[at_];
  if (c == '\n') {
    ++at_;
    ++line_;
    line_start_ = at_;
    t.kind = token_kind::end_of_line;
    return t;
  }
  if (c == '"') return quoted_word();
  const std::size_t start = at_;
  if (const token_kind kind = punctuation(c); kind != token_kind::word) {
    ++at_;
    t.kind = kind;
  } else {
    while (at_ < text_.size() && !delimiter(text_[at_])) ++at_;
    t.kind = token_kind::word;
  }
  t.text = text_.substr(start, at_ - start);
  return t;
}

token lexer::quoted_word() {
  token t;
  t.kind = token_kind::quoted;
  t.at = here();
  t.offset = at_;
  const std::size_t start = at_++;
  for (;;) {
    // Raised at the opening quote, as the place where the text ran out says little about which
    // quote was left open.
    if (at_ == text_.size() || text_[at_] == '\n') throw at(t.at).error("unterminated string: no closing '\"'");
    const char c = text_[at_++];
    if (c == '"') break;
    if (c == '\\') {
      if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\\')) {
        t.value += text_[at_++];
        continue;
      }
      throw at(here()).error("unknown escape in a string: only \\\" and \\\\ are known");
    }
    t.value += c;
  }
  // The text keeps quotes and backslashes, which span() relies on for its length; the value has
  // them resolved.
  t.text = text_.substr(start, at_ - start);
  return t;
}

}  // namespace joinery::tool
