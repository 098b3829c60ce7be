/// \file
/// A file opened for writing, closed by its handle. Opening, writing and an
/// explicit `close()` report failures as
/// `Sys_error("<file name>: <the system's message>")`; the destructor closes
/// without throwing, so a file is closed on every path while a failure passes
/// through. A name holding a NUL byte names no file: it is refused with
/// `Sys_error("<file name>: the file name holds a NUL byte")` before anything
/// is opened.
#pragma once

#include <string>
#include <string_view>

namespace joinery::drawing {

/// Raises `Sys_error("<file name>: the file name holds a NUL byte")` for a
/// name that holds one: the system would read it only up to that byte, and
/// open a file of another name. `output_file` checks its name so; a caller
/// that opens a file later checks it at once with this.
void check_file_name(const std::string& file_name);

/// A file opened for writing, unbuffered: each `write` goes to the system at
/// once. One handle owns the file; it is neither copied nor moved.
class output_file {
 public:
  /// Where writing starts in a file that already holds something.
  enum class mode {
    truncate,  ///< Empty the file first.
    append     ///< Write after what the file holds.
  };

  /// Creates the file if missing (permissions 0666 before the umask; no
  /// directory is created), and empties it or positions at its end as `how`
  /// says. Raises `Sys_error` when the file cannot be opened, or when the name
  /// holds a NUL byte.
  output_file(std::string file_name, mode how);
  /// Not copied: one handle owns the file.
  output_file(const output_file&) = delete;
  /// Not assigned: one handle owns the file.
  output_file& operator=(const output_file&) = delete;
  /// Closes the file, if it is still open, without a word of any failure.
  ~output_file();

  /// Writes all the bytes, or raises `Sys_error`.
  void write(std::string_view bytes);

  /// Closes the file, raising `Sys_error` if the system reports a failure;
  /// the file is closed either way, and closing it again does nothing.
  void close();

  /// The file's name, as given.
  [[nodiscard]] const std::string& name() const noexcept { return name_; }

 private:
  [[noreturn]] void fail(int error_number) const;

  std::string name_;
  int fd_ = -1;
};

}  // namespace joinery::drawing
