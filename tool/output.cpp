/*
 * Writes a target whole or not at all, and reads input files. An output offers a path to be
 * filled: a temporary beside the target, which commit() renames into place, or, for standard
 * output, one in the temporary directory, which commit() copies out. Something that exists and is
 * no regular file, such as a device, is written directly. A temporary that was not renamed is
 * removed by the destructor.
 */
#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include <joinery/tree.hpp>

namespace joinery::tool {

namespace {

// A new empty file named from `pattern` (which ends in XXXXXX), with the
// permissions a new file of the process gets (0666 less the umask) rather
// than mkstemp's 0600, as the file will take the target's place.
std::string make_temporary(std::string pattern, int& error_number) {
  // mkstemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error_number = errno;
    return {};
  }
  // The umask can be read only by setting it, hence the second call that puts it back. A mask of
  // 022 gives 0666 & ~022 = 0644.
  const ::mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  return name.data();
}

// write() may take fewer bytes than asked, so the loop drops what went out and goes on. `out` is
// null when there is no output object to word the error.
void write_all(int fd, std::string_view bytes, const output* out, const origin& asked_at) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (out != nullptr) throw out->as_error(errno);
      throw asked_at.error(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

output::output(std::string target, origin asked_at)
    : target_(std::move(target)), shown_(target_), asked_at_(std::move(asked_at)) {
  int error_number = 0;
  if (target_ == "-") {
    to_stdout_ = true;
    shown_ = "standard output";
    path_ = make_temporary((std::filesystem::temp_directory_path() / "joinery-draw-XXXXXX").string(), error_number);
    temporary_ = true;
  } else {
    struct stat info {};
    // A stat that fails, as for a target not yet there, goes on to the temporary. Renaming over a
    // device or a pipe would replace it with a file; `temporary_` stays false for these, so
    // commit() does nothing and the destructor removes nothing.
    if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      if (S_ISDIR(info.st_mode)) throw as_error(EISDIR);
      path_ = target_;
      return;
    }
    const std::filesystem::path where(target_);
    const std::filesystem::path dir = where.parent_path();
    const std::string base = where.filename().string();
    // In the target's own directory, as rename does not work across file systems: "out/a.svg" is
    // written as "out/.a.svg.joinery-" and six characters.
    path_ = make_temporary((dir / ("." + base + ".joinery-XXXXXX")).string(), error_number);
    temporary_ = true;
  }
  // `temporary_` is already set, but a constructor that throws does not run the destructor, so no
  // empty path is unlinked.
  if (path_.empty()) throw as_error(error_number);
}

output::~output() {
  if (temporary_) ::unlink(path_.c_str());
}

void output::commit() {
  if (!temporary_) return;
  if (!to_stdout_) {
    // When this throws, `temporary_` is still true and the destructor clears the file away; after
    // success the name is gone and must not be unlinked.
    if (::rename(path_.c_str(), target_.c_str()) != 0) throw as_error(errno);
    temporary_ = false;
    return;
  }
  input_file written(path_);
  if (written.open_error() != 0) throw as_error(written.open_error());
  // The number is that of a failed read; a failed write is thrown out of the callback by
  // write_all.
  const int error_number =
      written.read_blocks([&](std::string_view block) { write_all(STDOUT_FILENO, block, this, asked_at_); });
  if (error_number != 0) throw as_error(error_number);
}

tool_error output::as_error(const joinery::error& failure) const {
  if (const auto* system = dynamic_cast<const joinery::Sys_error*>(&failure)) {
    // The library names the file it was given, here the temporary one.
    const std::string& text = system->text();
    // With the prefix cut, "out/.a.svg.joinery-Ab12Cd: No space left on device" is reported as
    // "cannot write out/a.svg: No space left on device".
    const std::string prefix = path_ + ": ";
    if (text.compare(0, prefix.size(), prefix) == 0) {
      return asked_at_.error("cannot write " + shown_ + ": " + text.substr(prefix.size()));
    }
    return asked_at_.error("cannot write " + shown_ + ": " + text);
  }
  return asked_at_.error("cannot write " + shown_ + ": " + failure.description());
}

tool_error output::as_error(int error_number) const {
  return asked_at_.error("cannot write " + shown_ + ": " + std::strerror(error_number));
}

scratch_file::scratch_file(const origin& asked_at) {
  int error_number = 0;
  path_ = make_temporary((std::filesystem::temp_directory_path() / "joinery-draw-XXXXXX").string(), error_number);
  if (path_.empty()) {
    throw asked_at.error(std::string("cannot make a temporary file: ") + std::strerror(error_number));
  }
}

scratch_file::~scratch_file() { ::unlink(path_.c_str()); }

void write_stdout(std::string_view bytes, const origin& asked_at) {
  write_all(STDOUT_FILENO, bytes, nullptr, asked_at);
}

input_file::input_file(const std::string& name) {
  if (name == "-") {
    // Standard input is borrowed: `owned_` stays false and the destructor leaves it open.
    fd_ = STDIN_FILENO;
    return;
  }
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  owned_ = fd_ >= 0;
  if (fd_ < 0) open_error_ = errno;
}

input_file::~input_file() {
  if (owned_) ::close(fd_);
}

std::string read_input(const std::string& file, const origin& asked_at) {
  const std::string shown = file == "-" ? "standard input" : file;
  input_file in(file);
  int error_number = in.open_error();
  std::string text;
  // Read only if the open succeeded; either failure ends in the same message, and a text read in
  // part is dropped.
  if (error_number == 0) error_number = in.read_blocks([&](std::string_view block) { text += block; });
  if (error_number != 0) throw asked_at.error("cannot read " + shown + ": " + std::strerror(error_number));
  return text;
}

}  // namespace joinery::tool
