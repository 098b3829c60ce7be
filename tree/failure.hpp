/// \file
/// The failures the system raises: `Failure`, `Assert_failure` and
/// `Sys_error`, all derived from `joinery::error`.
///
/// Each kind carries values and describes itself as Kind(value, value, ...):
/// integers in decimal, texts between double quotes byte for byte, e.g.
/// `Failure("arbre vide")` or `Assert_failure("main", 79, 2)`. All kinds
/// share the base `error`, so an entry point can report every one of them
/// with a single handler. Making one may throw `std::bad_alloc` (its texts
/// are copied); reading one never throws.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace joinery {

/// The base of every failure kind: a `std::exception` whose message is its
/// description.
///
/// \headerfile failure.hpp <joinery/tree.hpp>
class error : public std::exception {
 public:
  /// The description: the kind's name and its values, as in
  /// `Sys_error("img/a.svg: No such file or directory")`.
  [[nodiscard]] const std::string& description() const noexcept { return description_; }
  /// The description, as a C string that lives as long as the failure.
  [[nodiscard]] const char* what() const noexcept override { return description_.c_str(); }

 protected:
  /// A failure with this description, for the kinds to build.
  explicit error(std::string description) : description_(std::move(description)) {}

  /// `text` between double quotes, byte for byte (nothing is escaped).
  static std::string quoted(const std::string& text) { return '"' + text + '"'; }

 private:
  std::string description_;
};

/// An operation refused its input; the message names the case.
///
/// `Failure("arbre vide")` comes from `remove_max_elt` of an empty tree,
/// `Failure("rotate_left")` from a rotation that has no child to turn up.
///
/// \headerfile failure.hpp <joinery/tree.hpp>
class Failure : public error {
 public:
  /// The failure described as `Failure("<message>")`.
  explicit Failure(std::string message) : error("Failure(" + quoted(message) + ")"), message_(std::move(message)) {}
  /// The case, without the quotes.
  [[nodiscard]] const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

/// A check that did not hold, with its position: in the demonstration,
/// `Assert_failure("main", 79, 2)`.
///
/// \headerfile failure.hpp <joinery/tree.hpp>
class Assert_failure : public error {
 public:
  /// The failure of the check at `file`, `line`, `column`, described as
  /// `Assert_failure("<file>", <line>, <column>)`.
  Assert_failure(std::string file, long line, long column)
      : error("Assert_failure(" + quoted(file) + ", " + std::to_string(line) + ", " + std::to_string(column) + ")"),
        file_(std::move(file)),
        line_(line),
        column_(column) {}
  /// Where the check is: the file (or unit) name.
  [[nodiscard]] const std::string& file() const noexcept { return file_; }
  /// Where the check is: the line.
  [[nodiscard]] long line() const noexcept { return line_; }
  /// Where the check is: the column.
  [[nodiscard]] long column() const noexcept { return column_; }

 private:
  std::string file_;
  long line_;
  long column_;
};

/// An operating-system failure, its text `<file name>: <the system's
/// message>`.
///
/// As in `Sys_error("img/a.svg: No such file or directory")`.
///
/// \headerfile failure.hpp <joinery/tree.hpp>
class Sys_error : public error {
 public:
  /// The failure described as `Sys_error("<text>")`.
  explicit Sys_error(std::string text) : error("Sys_error(" + quoted(text) + ")"), text_(std::move(text)) {}
  /// The text, without the quotes.
  [[nodiscard]] const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

}  // namespace joinery
