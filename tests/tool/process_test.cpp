// joinery-draw as a process: what it writes, its exit statuses, its error
// lines, and that no failed run leaves a half-written file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>
#include <joinery/version.hpp>

#include "program.hpp"
#include "same_bytes.hpp"
#include "scratch.hpp"
#include "tool/options.hpp"

namespace joinery::tool::process_test {
namespace {

using testing::ending;
using testing::read_file;

class Program : public ::testing::Test {
 protected:
  ending run(const std::vector<std::string>& arguments, const std::string& input = "", int stdout_fd = -1) {
    return testing::run_program(JOINERY_TOOL, arguments, dir_.path(), input, stdout_fd);
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_.path() / name) << text; }
  std::string read(const std::string& name) const { return read_file(dir_.path() / name); }

  // The files the run left, the test's own inputs among them.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.insert(entry.path().filename());
    return names;
  }

  // The library's own drawing of `keys` added in order.
  template <class Key>
  std::string library_drawing(const std::vector<Key>& keys) {
    tree<Key> t;
    for (const Key& k : keys) t = add(k, t);
    const std::string file = dir_ / "library.svg";
    if constexpr (std::is_same_v<Key, std::string>) {
      drawing::draw([](const std::string& k) { return k; }, file, t);
    } else {
      drawing::draw([](std::int64_t k) { return std::to_string(k); }, file, t);
    }
    std::string bytes = read_file(file);
    std::filesystem::remove(file);
    return bytes;
  }

  joinery::testing::scratch_dir dir_;
};

TEST_F(Program, HelpAndVersionGoToStandardOutput) {
  const ending help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, help_text());
  EXPECT_EQ(help.err, "");
  const ending version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "joinery-draw " JOINERY_VERSION_STRING "\n");
}

// The default drawing is the library's, byte for byte, whether the keys
// come on the command line, on standard input or from a script, and
// whether it goes into a file or onto standard output.
TEST_F(Program, DrawsTheLibrarysPictureOfTheKeysInOrder) {
  const std::string expected = library_drawing<std::int64_t>({5, 3, 8, 1, 4, -7, 40, 2});
  ASSERT_EQ(run({"-o", "tree.svg", "5", "3", "8", "1", "4", "-7", "40", "2"}).status, 0);
  EXPECT_TRUE(joinery::testing::same_bytes(expected, read("tree.svg")));
  write("keys.txt", "5 3\n8\t1 4\n\n-7 40 2");
  const ending piped = run({}, "keys.txt");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_TRUE(joinery::testing::same_bytes(expected, piped.out));
  write("s.jd", "t = [5 3 8 1 4 -7 40 2]\ndraw t script.svg\n");
  ASSERT_EQ(run({"-f", "s.jd"}).status, 0);
  EXPECT_TRUE(joinery::testing::same_bytes(expected, read("script.svg")));
  EXPECT_EQ(files(), (std::set<std::string>{"keys.txt", "s.jd", "script.svg", "tree.svg"}));
}

TEST_F(Program, DrawsStringsAsTheLibraryDoes) {
  const std::string expected = library_drawing<std::string>({"pear", "apple", "fig", "strawberry", "<&>"});
  ASSERT_EQ(run({"--strings", "-o", "fruit.svg", "pear", "apple", "fig", "strawberry", "<&>"}).status, 0);
  EXPECT_TRUE(joinery::testing::same_bytes(expected, read("fruit.svg")));
}

// A page: the log's header, a figure per statement, the footer.
TEST_F(Program, WritesOnePageWithAFigureForEveryStatement) {
  write("s.jd", "a = [1 2 3]\nb = add a 4\ndraw b\n");
  const ending e = run({"-f", "s.jd", "--html", "page.html"});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.out, "") << "with --html and no -o, draw without a file goes onto the page alone";
  const std::string page = read("page.html");
  const std::string header =
      "<!DOCTYPE html>\n  <html>\n  <head><style> .img { text-align:center; }</style></head><body>\n";
  EXPECT_EQ(page.substr(0, header.size()), header);
  EXPECT_EQ(page.substr(page.size() - 15), "</body></html>\n");
  std::size_t pictures = 0;
  for (std::size_t at = page.find("data:image/svg+xml;base64,"); at != std::string::npos;
       at = page.find("data:image/svg+xml;base64,", at + 1)) {
    ++pictures;
  }
  EXPECT_EQ(pictures, 3u);
  for (const char* caption : {"s.jd:1: <code>a = [1 2 3]</code>", "s.jd:2: <code>b = add a 4</code>",
                              "s.jd:3: <code>draw b</code>", "b: 4 keys, height 3"}) {
    EXPECT_NE(page.find(caption), std::string::npos) << caption;
  }
  for (const char c : page) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the page is ASCII";
}

struct error_row {
  const char* name;
  std::vector<std::string> arguments;
  const char* input;  // standard input's text, if any
  const char* expected;
};

class Errors : public Program, public ::testing::WithParamInterface<error_row> {};

TEST_P(Errors, AreOneLineWithStatusTwoAndWriteNothing) {
  const error_row& row = GetParam();
  // A directory to be given where a file is wanted.
  std::filesystem::create_directory(dir_.path() / "img");
  std::string input;
  if (row.input != nullptr) {
    write("in.txt", row.input);
    input = "in.txt";
  }
  const ending e = run(row.arguments, input);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err, std::string(row.expected) + "\n");
  EXPECT_EQ(e.out, "");
  std::set<std::string> left = files();
  left.erase("in.txt");
  left.erase("img");
  EXPECT_EQ(left, std::set<std::string>{}) << "nothing written, not even a temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Errors,
    ::testing::Values(error_row{"bad_key_on_the_command_line",
                                {"-o", "t.svg", "1", "two", "3"},
                                nullptr,
                                "<command line>:1:12: bad number: 'two'"},
                      error_row{"bad_key_on_stdin", {"-o", "t.svg"}, "1 2\n  3 4x\n", "<stdin>:2:5: bad number: '4x'"},
                      error_row{"key_too_long",
                                {"--strings", "-o", "t.svg", std::string(101, 'k')},
                                nullptr,
                                "<command line>:1:20: key too long: 101 bytes, at most 100"},
                      error_row{"script_error_before_any_picture",
                                {"-f", "-", "--html", "p.html"},
                                "a = [1]\ndraw a a.svg\nb = union a z\n",
                                "<stdin>:3:13: unknown name 'z'"},
                      error_row{"missing_script",
                                {"-f", "nowhere.jd"},
                                nullptr,
                                "<command line>:1:4: cannot read nowhere.jd: No such file or directory"},
                      error_row{"missing_directory",
                                {"-o", "no/such/dir/t.svg", "1"},
                                nullptr,
                                "<command line>:1:4: cannot write no/such/dir/t.svg: No such file or directory"},
                      error_row{"a_directory_as_target",
                                {"-o", "img", "1"},
                                nullptr,
                                "<command line>:1:4: cannot write img: Is a directory"},
                      error_row{"a_full_device",
                                {"-o", "/dev/full", "1"},
                                nullptr,
                                "<command line>:1:4: cannot write /dev/full: No space left on device"}),
    [](const auto& row) { return std::string(row.param.name); });

// A run that fails partway leaves the pictures it completed, and neither
// the page it was writing nor any temporary file; a file it would have
// replaced keeps its old content.
TEST_F(Program, AFailedRunLeavesNoHalfWrittenFile) {
  write("page.html", "the old page");
  write("s.jd", "a = [1 2 3]\ndraw a\ndraw a\n");
  const ending e = run({"-f", "s.jd", "-o", "first.svg", "--html", "page.html"});
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err, "s.jd:3:1: only one picture can go to 'first.svg': give this draw a FILE\n");
  EXPECT_EQ(read("page.html"), "the old page");
  EXPECT_EQ(read("first.svg").substr(0, 5), "<?xml");
  EXPECT_EQ(read("first.svg").substr(read("first.svg").size() - 6), "</svg>");
  EXPECT_EQ(files(), (std::set<std::string>{"first.svg", "page.html", "s.jd"}));
}

// A new file gets the permissions of any new file, not those of a
// temporary one.
TEST_F(Program, ANewFileHasTheUsualPermissions) {
  const ::mode_t mask = ::umask(022);
  ASSERT_EQ(run({"-o", "t.svg", "1"}).status, 0);
  ::umask(mask);
  const auto permissions = std::filesystem::status(dir_.path() / "t.svg").permissions();
  EXPECT_EQ(permissions, static_cast<std::filesystem::perms>(0644));
}

// A reader that closes the pipe early: the usual one-line error and status
// 2, not a silent death by SIGPIPE.
TEST_F(Program, AClosedPipeIsAnErrorNotADeath) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"1", "2", "3"}}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const ending e = run(arguments, "", ends[1]);
    ::close(ends[1]);
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.err, "<command line>:1:1: cannot write standard output: Broken pipe\n");
  }
}

}  // namespace
}  // namespace joinery::tool::process_test
