// A file opened for writing, closed by its handle. Opening, writing and an
// explicit close() report failures as Sys_error("<file name>: <the
// system's message>"); the destructor closes without throwing, so a file is
// closed on every path while a failure passes through. A name holding a NUL
// byte names no file: it is refused with Sys_error("<file name>: the file
// name holds a NUL byte") before anything is opened.
#pragma once

#include <string>
#include <string_view>

namespace joinery::drawing {

class output_file {
 public:
  enum class mode { truncate, append };

  // Creates the file if missing (permissions 0666 before the umask), and
  // empties it or positions at its end as `how` says.
  output_file(std::string file_name, mode how);
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();

  // Writes all the bytes, or raises.
  void write(std::string_view bytes);

  // Closes the file, raising if the system reports a failure; the file is
  // closed either way.
  void close();

  [[nodiscard]] const std::string& name() const noexcept { return name_; }

 private:
  [[noreturn]] void fail(int error_number) const;

  std::string name_;
  int fd_ = -1;
};

}  // namespace joinery::drawing
