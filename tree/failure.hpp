// The failures the system raises. Each kind carries values and describes
// itself as Kind(value, value, ...): integers in decimal, texts between
// double quotes byte for byte, e.g. Failure("arbre vide") or
// Assert_failure("main", 79, 2). All kinds share the base `error`, so an
// entry point can report every one of them with a single handler.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace joinery {

class error : public std::exception {
 public:
  // The description, e.g. Sys_error("img/a.svg: No such file or directory").
  [[nodiscard]] const std::string& description() const noexcept { return description_; }
  [[nodiscard]] const char* what() const noexcept override { return description_.c_str(); }

 protected:
  explicit error(std::string description) : description_(std::move(description)) {}

  static std::string quoted(const std::string& text) { return '"' + text + '"'; }

 private:
  std::string description_;
};

// An operation refused its input; the message names the case.
class Failure : public error {
 public:
  explicit Failure(std::string message) : error("Failure(" + quoted(message) + ")"), message_(std::move(message)) {}
  [[nodiscard]] const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

// A check that did not hold, with its position.
class Assert_failure : public error {
 public:
  Assert_failure(std::string file, long line, long column)
      : error("Assert_failure(" + quoted(file) + ", " + std::to_string(line) + ", " + std::to_string(column) + ")"),
        file_(std::move(file)),
        line_(line),
        column_(column) {}
  [[nodiscard]] const std::string& file() const noexcept { return file_; }
  [[nodiscard]] long line() const noexcept { return line_; }
  [[nodiscard]] long column() const noexcept { return column_; }

 private:
  std::string file_;
  long line_;
  long column_;
};

// An operating-system failure: "<file name>: <the system's message>".
class Sys_error : public error {
 public:
  explicit Sys_error(std::string text) : error("Sys_error(" + quoted(text) + ")"), text_(std::move(text)) {}
  [[nodiscard]] const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

}  // namespace joinery
