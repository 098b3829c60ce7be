// joinery-draw run as a process in a scratch directory: its arguments, its
// standard input from a file, its standard output and error caught in
// files, and how it ended.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch.hpp"

namespace joinery::tool::testing {

using joinery::testing::read_file;

struct ending {
  int status = -1;  // the exit status, or -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `dir`; standard input is the file
// `input` there (empty for /dev/null), the descriptor `stdout_fd` when it
// is not -1 is standard output, and `file_size_limit`, when not -1, is the
// most bytes a file may hold (as `ulimit -f` sets it).
inline ending run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& dir, const std::string& input = "", int stdout_fd = -1,
                          long file_size_limit = -1) {
  const std::string out = (dir / ".stdout").string();
  const std::string err = (dir / ".stderr").string();
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string in = input.empty() ? "/dev/null" : (dir / input).string();
    const int in_fd = ::open(in.c_str(), O_RDONLY);
    const int out_fd = stdout_fd >= 0 ? stdout_fd : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(dir.c_str()) != 0 || in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 ||
        ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) {
      ::_exit(99);
    }
    if (file_size_limit >= 0) {
      const ::rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(97);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(98);
  }
  ending e;
  int raw = 0;
  if (child < 0 || ::waitpid(child, &raw, 0) != child) return e;
  if (WIFEXITED(raw)) e.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) e.signal = WTERMSIG(raw);
  e.out = read_file(out);
  e.err = read_file(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return e;
}

}  // namespace joinery::tool::testing
