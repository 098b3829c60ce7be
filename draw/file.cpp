#include "file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../tree/failure.hpp"

namespace joinery::drawing {

void check_file_name(const std::string& file_name) {
  if (file_name.find('\0') != std::string::npos) throw Sys_error(file_name + ": the file name holds a NUL byte");
}

output_file::output_file(std::string file_name, mode how) : name_(std::move(file_name)) {
  check_file_name(name_);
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
