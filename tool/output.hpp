// Where the tool writes: a named file, written in full under a temporary
// name in the same directory and renamed over the target only once
// complete, so that a run that fails leaves no half-written file (and an
// earlier file of that name as it was); or standard output ("-"), written
// to a temporary file first and copied out once complete. A target that
// exists and is no regular file (/dev/null, a FIFO) is written directly.
//
// Failures are raised at the origin of the output, the place in the input
// that asked for it: "cannot write FILE: <the system's message>".
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include <joinery/tree.hpp>

#include "error.hpp"

namespace joinery::tool {

class output {
 public:
  output(std::string target, origin asked_at);
  output(const output&) = delete;
  output& operator=(const output&) = delete;
  // Removes the temporary file unless committed.
  ~output();

  // The file to write now.
  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  // The name errors give: the target, or "standard output".
  [[nodiscard]] const std::string& shown_name() const noexcept { return shown_; }
  [[nodiscard]] const origin& asked_at() const noexcept { return asked_at_; }
  [[nodiscard]] bool is_stdout() const noexcept { return to_stdout_; }

  // Puts the file in place: renames it over the target, or copies it onto
  // standard output.
  void commit();

  // Runs `write` (which writes path()), turning a Sys_error that names
  // path() into this output's error.
  template <class Write>
  void write_with(Write&& write) {
    try {
      write();
    } catch (const joinery::error& failure) {
      throw as_error(failure);
    }
  }

  [[nodiscard]] tool_error as_error(const joinery::error& failure) const;
  [[nodiscard]] tool_error as_error(int error_number) const;

 private:
  std::string target_;
  std::string shown_;
  origin asked_at_;
  std::string path_;
  bool to_stdout_ = false;
  bool temporary_ = false;
};

// A file of the system's temporary directory for the run's own use,
// removed with its handle.
class scratch_file {
 public:
  explicit scratch_file(const origin& asked_at);
  scratch_file(const scratch_file&) = delete;
  scratch_file& operator=(const scratch_file&) = delete;
  ~scratch_file();

  [[nodiscard]] const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// A file open for reading, closed with its handle; "-" is standard input,
// which stays open.
class input_file {
 public:
  explicit input_file(const std::string& name);
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file();

  // 0 once open, else the errno of the failed open.
  [[nodiscard]] int open_error() const noexcept { return open_error_; }

  // Reads to the end, handing each block read to `take(std::string_view)`;
  // returns 0, or the errno of a failed read.
  template <class Take>
  [[nodiscard]] int read_blocks(Take&& take) {
    char block[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd_, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) return 0;
      take(std::string_view(block, static_cast<std::size_t>(got)));
    }
  }

 private:
  int fd_ = -1;
  int open_error_ = 0;
  bool owned_ = false;
};

// Writes all of `bytes` onto standard output; raises at `asked_at`.
void write_stdout(std::string_view bytes, const origin& asked_at);

// The whole content of a file ("-": standard input); raises at `asked_at`.
[[nodiscard]] std::string read_input(const std::string& file, const origin& asked_at);

}  // namespace joinery::tool
