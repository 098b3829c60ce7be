#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "main/entry.hpp"
#include "scratch.hpp"
#include "tree/failure.hpp"

namespace joinery::demo::entry_test {
namespace {

struct report_row {
  // Becomes part of the GoogleTest test name, so it must be unique among the rows and hold only
  // letters, digits and underscores.
  const char* name;
  // A plain function pointer, so the rows can use only lambdas without captures.
  void (*raise)();
  const char* expected;
};

// The instantiation below registers these cases under Rows/Reporting, so the plain TEST cases
// named Reporting form a separate suite and do not clash with this fixture.
class Reporting : public ::testing::TestWithParam<report_row> {};

TEST_P(Reporting, WritesOneLineAndReturnsTwo) {
  ::testing::internal::CaptureStderr();
  const int status = run_reporting(GetParam().raise);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().expected);
  EXPECT_EQ(status, 2);
}

// The reported name is not always the C++ type: std::bad_alloc appears as Out_of_memory, while
// std::runtime_error keeps its qualified name and its message. The thrown int covers a value with
// no exception type or message to report.
INSTANTIATE_TEST_SUITE_P(
    Rows, Reporting,
    ::testing::Values(report_row{"Assert_failure", [] { throw Assert_failure("main", 79, 2); },
                                 "Fatal error: exception Assert_failure(\"main\", 79, 2)\n"},
                      report_row{"Failure", [] { throw Failure("arbre vide"); },
                                 "Fatal error: exception Failure(\"arbre vide\")\n"},
                      report_row{"Sys_error", [] { throw Sys_error("img/test7_1.svg: No such file or directory"); },
                                 "Fatal error: exception Sys_error(\"img/test7_1.svg: No such file or directory\")\n"},
                      report_row{"bad_alloc", [] { throw std::bad_alloc(); }, "Fatal error: exception Out_of_memory\n"},
                      report_row{"runtime_error", [] { throw std::runtime_error("boom"); },
                                 "Fatal error: exception std::runtime_error(\"boom\")\n"},
                      report_row{"not_an_exception", [] { throw 42; }, "Fatal error: exception unknown exception\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Reporting, ACompleteRunReturnsZeroSilently) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_reporting([] {}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A run whose output cannot be written (standard output on a full disk)
// fails; it is tried in a child process, whose standard output is
// /dev/full.
TEST(Reporting, LostOutputMakesAFailedRun) {
  testing::scratch_dir dir;
  const std::string errors = dir / "stderr.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit, so it neither runs the exit handlers inherited from the test
  // process nor flushes copied stdio buffers. The lambda ignores the result of fputs, and so short
  // a text can still be in the buffer when it returns, so run_reporting itself has to notice the
  // lost write.
  if (child == 0) {
    if (std::freopen("/dev/full", "w", stdout) == nullptr || std::freopen(errors.c_str(), "w", stderr) == nullptr) {
      ::_exit(99);
    }
    ::_exit(run_reporting([] { std::fputs("1 2 3 \n", stdout); }));
  }
  int raw = 0;
  ASSERT_EQ(::waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(testing::read_file(errors),
            "Fatal error: exception Sys_error(\"standard output: No space left on device\")\n");
}

// Output into a pipe whose reader has gone: the write fails with EPIPE
// instead of ending the process by SIGPIPE, and the run reports it.
TEST(Reporting, AClosedPipeMakesAFailedRunNotADeath) {
  testing::scratch_dir dir;
  const std::string errors = dir / "stderr.txt";
  int ends[2];
  // The read end is closed before the fork, so neither process holds one and the child's write
  // meets a pipe without a reader.
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::dup2(ends[1], STDOUT_FILENO) < 0 || std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(99);
    ::_exit(run_reporting([] { std::fputs("1 2 3 \n", stdout); }));
  }
  ::close(ends[1]);
  int raw = 0;
  ASSERT_EQ(::waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(testing::read_file(errors), "Fatal error: exception Sys_error(\"standard output: Broken pipe\")\n");
}

// The program as a process, in a fresh working directory.
class Program : public ::testing::Test {
 protected:
  // Runs the program with `arguments`; returns its exit status.
  int run(const std::string& arguments = "") {
    // The paths are quoted but the arguments are not, so the shell splits them: "some arguments
    // --help" arrives as three. The redirections are relative and take effect after the cd, so
    // both streams land in the scratch directory, and each run overwrites those of the run before.
    // A shell that does not exit normally gives -1, which matches no expected status.
    const std::string command =
        "cd '" + dir_.path().string() + "' && '" JOINERY_PROGRAM "' " + arguments + " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  std::string read(const std::string& name) const { return testing::read_file(dir_.path() / name); }
  bool exists(const char* name) const { return std::filesystem::exists(dir_.path() / name); }

  // Lists one level only and includes directories as well as files. A missing `sub` makes
  // directory_iterator throw, which fails the test.
  std::set<std::string> files_in(const char* sub) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / sub)) {
      names.insert(entry.path().filename());
    }
    return names;
  }

  // GoogleTest builds a new fixture for each test, so tests do not see each other's files, while
  // repeated runs within one test share the directory.
  testing::scratch_dir dir_;
};

const std::set<std::string> both = {"test7_1.svg", "test7_2.svg"};

TEST_F(Program, WritesTheTwoPicturesPrintsNothingAndExitsZero) {
  // The program needs img to exist beforehand; WithoutImgReportsTheFirstFileAndExitsTwo covers its
  // absence.
  std::filesystem::create_directory(dir_.path() / "img");
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(read("stdout.txt"), "");
  EXPECT_EQ(read("stderr.txt"), "");
  EXPECT_EQ(files_in("img"), both);
  // Written in order: the first file is no newer than the second.
  EXPECT_LE(std::filesystem::last_write_time(dir_.path() / "img/test7_1.svg"),
            std::filesystem::last_write_time(dir_.path() / "img/test7_2.svg"));
  for (const char* file : {"img/test7_1.svg", "img/test7_2.svg"}) {
    const testing::xml_check xml = testing::check_well_formed(dir_.path() / file);
    // The skip leaves the test at once, but the checks made above have already counted.
    if (xml == testing::xml_check::skipped) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(xml, testing::xml_check::well_formed) << file;
  }
}

TEST_F(Program, RewritesTheSameBytesAndIgnoresArguments) {
  std::filesystem::create_directory(dir_.path() / "img");
  ASSERT_EQ(run(), 0);
  const std::string first = read("img/test7_1.svg"), second = read("img/test7_2.svg");
  ASSERT_EQ(run("some arguments --help"), 0);
  EXPECT_EQ(read("stdout.txt"), "");
  EXPECT_EQ(read("stderr.txt"), "");
  EXPECT_EQ(read("img/test7_1.svg"), first);
  EXPECT_EQ(read("img/test7_2.svg"), second);
  // Guards the two comparisons above: if both reads gave the same text, such as two empty files,
  // equality between runs would prove little.
  EXPECT_NE(first, second);
}

TEST_F(Program, WithoutImgReportsTheFirstFileAndExitsTwo) {
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(read("stdout.txt"), "");
  EXPECT_EQ(read("stderr.txt"), "Fatal error: exception Sys_error(\"img/test7_1.svg: No such file or directory\")\n");
  EXPECT_FALSE(exists("img"));
}

TEST_F(Program, APictureThatIsADirectoryIsReportedAndNothingIsHalfWritten) {
  // Creates img and, inside it, a directory bearing the first picture's name, so that file cannot
  // be opened for writing.
  std::filesystem::create_directories(dir_.path() / "img/test7_1.svg");
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(read("stderr.txt"), "Fatal error: exception Sys_error(\"img/test7_1.svg: Is a directory\")\n");
  // The single entry is the directory made above. The absence of test7_2.svg shows that the run
  // stopped at the first failure, and that no temporary file was left beside it.
  EXPECT_EQ(files_in("img"), std::set<std::string>{"test7_1.svg"});
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "img/test7_1.svg"));
}

// A report into a pipe that nobody reads any more cannot be seen, but the
// status still says the run failed, rather than a death by SIGPIPE (141
// from a shell).
TEST_F(Program, AReportIntoAClosedPipeStillExitsTwo) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The scratch directory has no img, so the program fails and has something to report into the
    // broken pipe. The chdir comes before execl, so a relative JOINERY_PROGRAM would be looked up
    // from the scratch directory. execl returns only when it fails, which gives 98.
    if (::chdir(dir_.path().c_str()) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0) ::_exit(99);
    ::execl(JOINERY_PROGRAM, JOINERY_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(98);
  }
  ::close(ends[1]);
  int raw = 0;
  ASSERT_EQ(::waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 2);
}

// The pictures shown in the README are the program's own output.
TEST_F(Program, TheDocumentedPicturesAreTheProgramsOutput) {
  std::filesystem::create_directory(dir_.path() / "img");
  ASSERT_EQ(run(), 0);
  for (const char* name : {"test7_1.svg", "test7_2.svg"}) {
    // Compares whole files, so a change to the drawing output also needs new copies of both
    // pictures in JOINERY_DOCS.
    EXPECT_EQ(testing::read_file(std::string(JOINERY_DOCS) + "/" + name), read(std::string("img/") + name)) << name;
  }
}

}  // namespace
}  // namespace joinery::demo::entry_test
