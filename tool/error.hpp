// Where a piece of the tool's input stands, and the one kind of error the
// tool reports: a line "FILE:LINE:COLUMN: message" on standard error. FILE
// is the script's name, or "<command line>" (the arguments joined by single
// spaces, counted from column 1) or "<stdin>"; lines and columns count from
// 1, columns in bytes.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace joinery::tool {

// A line and a column of one input.
struct place {
  long line = 1;
  long column = 1;
  friend bool operator==(const place&, const place&) = default;
};

inline constexpr const char* command_line_name = "<command line>";
inline constexpr const char* stdin_name = "<stdin>";

class tool_error : public std::exception {
 public:
  tool_error(std::string file, place at, std::string message)
      : file_(std::move(file)), at_(at), message_(std::move(message)), line_(compose()) {}

  [[nodiscard]] const std::string& file() const noexcept { return file_; }
  [[nodiscard]] place at() const noexcept { return at_; }
  [[nodiscard]] const std::string& message() const noexcept { return message_; }
  // "FILE:LINE:COLUMN: message", without a line feed.
  [[nodiscard]] const std::string& line() const noexcept { return line_; }
  [[nodiscard]] const char* what() const noexcept override { return line_.c_str(); }

 private:
  [[nodiscard]] std::string compose() const {
    return file_ + ":" + std::to_string(at_.line) + ":" + std::to_string(at_.column) + ": " + message_;
  }

  std::string file_;
  place at_;
  std::string message_;
  std::string line_;
};

// Where an error is to be reported: a file name and a place in it.
struct origin {
  std::string file;
  place at;

  [[nodiscard]] tool_error error(std::string message) const { return {file, at, std::move(message)}; }
};

// A piece of input as an error message quotes it: between apostrophes,
// with control bytes written as \xHH so that the message stays one line,
// and cut short after 40 bytes.
[[nodiscard]] inline std::string shown(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  constexpr std::size_t longest = 40;
  std::string out = "'";
  for (const char c : text.substr(0, longest)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out + (text.size() > longest ? "...'" : "'");
}

}  // namespace joinery::tool
