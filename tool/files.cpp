#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace joinery::tool {

namespace {

namespace fs = std::filesystem;

[[nodiscard]] tool_error cannot_write(const target& t, int error_number) {
  return t.asked_at.error("cannot write " + t.shown_name() + ": " + std::strerror(error_number));
}

void write_all(int fd, std::string_view bytes, const target& t) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw cannot_write(t, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The file that `name` leads to: the name itself, or where its symbolic
// links lead, followed as the system follows them in opening it.
fs::path followed(const fs::path& name, const target& t) {
  fs::path at = name;
  for (int links = 0;; ++links) {
    std::error_code failed;
    if (!fs::is_symlink(fs::symlink_status(at, failed))) return at;
    if (links == 40) throw cannot_write(t, ELOOP);
    const fs::path to = fs::read_symlink(at, failed);
    if (failed) throw cannot_write(t, failed.value());
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
}

// A file written whole under a temporary name, or a target that is no
// regular file written directly; opened for writing at its first write.
class file_output final : public output {
 public:
  explicit file_output(target t) : target_(std::move(t)) {
    const fs::path destination = followed(target_.name, target_);
    struct stat info {};
    const bool exists = ::stat(destination.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) throw cannot_write(target_, EISDIR);
    if (exists && !S_ISREG(info.st_mode)) {
      path_ = destination.string();
      return;
    }
    // The permissions of the file replaced, or those a new file of the
    // process gets, rather than mkstemp's 0600; given once it is written,
    // as they may forbid writing.
    if (exists) {
      mode_ = info.st_mode & 07777;
    } else {
      const ::mode_t mask = ::umask(0);
      ::umask(mask);
      mode_ = 0666 & ~mask;
    }
    std::string pattern = (destination.parent_path() / ("." + destination.filename().string() + ".joinery-XXXXXX"));
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw cannot_write(target_, errno);
    ::close(fd);
    path_ = name.data();
    destination_ = destination.string();
    temporary_ = true;
  }

  file_output(const file_output&) = delete;
  file_output& operator=(const file_output&) = delete;

  ~file_output() override {
    if (fd_ >= 0) ::close(fd_);
    if (temporary_) ::unlink(path_.c_str());
  }

  void write(std::string_view bytes) override { write_all(opened(), bytes, target_); }

  // Whole pages while the document goes on, which the system takes at less
  // cost than writes that end partway into one; the rest stays with the
  // writer, for the next write.
  std::size_t write_some(std::string_view bytes) override {
    constexpr std::size_t page = 4096;
    const std::size_t whole = bytes.size() / page * page;
    write_all(opened(), bytes.substr(0, whole), target_);
    return whole;
  }

  void commit() override {
    const int fd = opened();
    fd_ = -1;
    if (temporary_ && ::fchmod(fd, mode_) != 0) {
      const int error_number = errno;
      ::close(fd);
      throw cannot_write(target_, error_number);
    }
    if (::close(fd) != 0 && errno != EINTR) throw cannot_write(target_, errno);
    if (!temporary_) return;
    if (::rename(path_.c_str(), destination_.c_str()) != 0) throw cannot_write(target_, errno);
    temporary_ = false;
  }

 private:
  int opened() {
    if (fd_ >= 0) return fd_;
    do {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw cannot_write(target_, errno);
    return fd_;
  }

  target target_;
  std::string path_;         // the file written: the temporary, or the target itself
  std::string destination_;  // what the temporary is renamed to
  ::mode_t mode_ = 0;        // the temporary's permissions once written
  int fd_ = -1;
  bool temporary_ = false;
};

class stdout_output final : public output {
 public:
  explicit stdout_output(target t) : target_(std::move(t)) {}
  void write(std::string_view bytes) override { write_all(STDOUT_FILENO, bytes, target_); }
  void commit() override {}

 private:
  target target_;
};

// A file open for reading, closed with its handle; "-" is standard input,
// which stays open.
class input_file {
 public:
  explicit input_file(const std::string& name) {
    if (name == "-") {
      fd_ = STDIN_FILENO;
      return;
    }
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    owned_ = fd_ >= 0;
    if (fd_ < 0) open_error_ = errno;
  }
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file() {
    if (owned_) ::close(fd_);
  }

  // Reads to the end; returns 0, or the errno of a failed open or read.
  [[nodiscard]] int read_all(std::string& text) {
    if (open_error_ != 0) return open_error_;
    char block[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd_, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) return 0;
      text.append(block, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_ = -1;
  int open_error_ = 0;
  bool owned_ = false;
};

}  // namespace

std::unique_ptr<output> process_outputs::open(const target& t) {
  if (t.is_standard_output()) return std::make_unique<stdout_output>(t);
  return std::make_unique<file_output>(t);
}

void write_stdout(std::string_view bytes, const origin& asked_at) {
  write_all(STDOUT_FILENO, bytes, target{standard_output, asked_at});
}

std::string read_input(const std::string& file, const origin& asked_at) {
  input_file in(file);
  std::string text;
  if (const int error_number = in.read_all(text); error_number != 0) {
    throw asked_at.error("cannot read " + (file == "-" ? std::string("standard input") : shown(file)) + ": " +
                         std::strerror(error_number));
  }
  return text;
}

}  // namespace joinery::tool
