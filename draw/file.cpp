#include "file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../tree/failure.hpp"

namespace joinery::drawing {

output_file::output_file(std::string file_name, mode how) : name_(std::move(file_name)) {
  // The system reads the name up to its first NUL byte, so it would open a
  // file of another name.
  if (name_.find('\0') != std::string::npos) throw Sys_error(name_ + ": the file name holds a NUL byte");
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (how == mode::truncate ? O_TRUNC : O_APPEND);
  do {
    fd_ = ::open(name_.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail(errno);
}

output_file::~output_file() {
  if (fd_ >= 0) ::close(fd_);
}

void output_file::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void output_file::close() {
  if (fd_ < 0) return;
  // The descriptor is released even when close reports an error, so it is
  // never closed twice.
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) fail(errno);
}

void output_file::fail(int error_number) const { throw Sys_error(name_ + ": " + std::strerror(error_number)); }

}  // namespace joinery::drawing
