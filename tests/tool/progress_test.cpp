// Progress of long work goes to standard error when it is a terminal (here
// a pseudo-terminal), and nowhere when it is not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "program.hpp"
#include "scratch.hpp"

namespace joinery::tool::progress_test {
namespace {

// The keys 1 to n, one a line.
std::string keys_file(const joinery::testing::scratch_dir& dir, int n) {
  const std::string name = dir / "keys.txt";
  std::ofstream out(name);
  for (int k = 1; k <= n; ++k) out << k << "\n";
  return name;
}

struct on_terminal {
  bool opened = false;  // false where the system gives no pseudo-terminal
  int status = -1;
  std::string seen;  // what the terminal showed
};

// Runs the program on `keys` with its standard error on a pseudo-terminal.
on_terminal run_on_terminal(const joinery::testing::scratch_dir& dir, const std::string& keys) {
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    const int in = ::open(keys.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(99);
    ::execl(JOINERY_TOOL, JOINERY_TOOL, "-o", "tree.svg", static_cast<char*>(nullptr));
    ::_exit(98);
  }
  on_terminal result;
  if (child < 0) return result;
  result.opened = true;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    // EIO once the child has closed its side.
    if (got <= 0) break;
    result.seen.append(block, static_cast<std::size_t>(got));
  }
  ::close(terminal);
  int raw = 0;
  if (::waitpid(child, &raw, 0) == child && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  return result;
}

TEST(Progress, LongWorkIsReportedOnATerminal) {
  joinery::testing::scratch_dir dir;
  const on_terminal run = run_on_terminal(dir, keys_file(dir, 150'000));
  if (!run.opened) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.seen.find("\rinserting keys: 65536 of 150000"), std::string::npos) << run.seen;
  EXPECT_NE(run.seen.find("\rdrawing set: 150000 nodes"), std::string::npos) << run.seen;
  // The line is erased once the work is done.
  EXPECT_EQ(run.seen.substr(run.seen.size() - 4), "\r\x1b[K");
}

TEST(Progress, ShortWorkIsNotReportedEvenOnATerminal) {
  joinery::testing::scratch_dir dir;
  const on_terminal run = run_on_terminal(dir, keys_file(dir, 99'999));
  if (!run.opened) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.seen, "");
}

TEST(Progress, LongWorkIsSilentWhenStandardErrorIsAFile) {
  joinery::testing::scratch_dir dir;
  keys_file(dir, 150'000);
  const testing::ending e = testing::run_program(JOINERY_TOOL, {"-o", "tree.svg"}, dir.path(), "keys.txt");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.err, "");
}

}  // namespace
}  // namespace joinery::tool::progress_test
