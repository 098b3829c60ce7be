// Files: truncation and appending, the HTML log, and every failure of the
// system reported as Sys_error with the file's name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "draw/file.hpp"
#include "draw/html_log.hpp"
#include "scratch.hpp"
#include "tree/failure.hpp"

namespace joinery::drawing::file_test {
namespace {

// Runs output_file and the two HTML log calls on real files, then reads back the bytes, the
// permissions or the error text. Starting a log replaces what was there and writes the header, and
// stopping one appends the footer. Both literals must match byte for byte, spaces and line ends
// included.
const char* const header =
    "<!DOCTYPE html>\n  <html>\n  <head><style> .img { text-align:center; }</style></head><body>\n";
const char* const footer = "</body></html>\n";

class Files : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir_ / name; }

  static void put(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

  template <class Call>
  static std::string failure_of(Call call) {
    // Only Sys_error is turned into text; other exceptions pass through and fail the test.
    try {
      call();
    } catch (const Sys_error& failure) {
      return failure.text();
    }
    return "no failure";
  }

  testing::scratch_dir dir_;
};

TEST_F(Files, HtmlLogHeaderThenFooter) {
  const std::string log = path("log.html");
  put(log, "an older log that is replaced\n");
  start_html_log(log);
  EXPECT_EQ(testing::read_file(log), header);
  stop_html_log(log);
  EXPECT_EQ(testing::read_file(log), std::string(header) + footer);
  // Stopping a log that was never started creates the file, holding the footer alone.
  const std::string fresh = path("fresh.html");
  stop_html_log(fresh);
  EXPECT_EQ(testing::read_file(fresh), footer);
}

TEST_F(Files, CreatedWithReadAndWriteForAllBeforeTheUmask) {
  // The umask belongs to the whole process, so it is restored right after the file is made. Mode
  // 0666 without the bits of 022 leaves 0644.
  const mode_t previous = ::umask(022);
  start_html_log(path("a.html"));
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::stat(path("a.html").c_str(), &info), 0);
  // The mask 0777 drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(Files, TruncateEmptiesAnExistingFile) {
  const std::string file = path("x.svg");
  put(file, "a long old content that must go away");
  output_file out(file, output_file::mode::truncate);
  out.write("new");
  // Closed before reading, so that the read does not depend on bytes still held back.
  out.close();
  EXPECT_EQ(testing::read_file(file), "new");
}

TEST_F(Files, FailuresNameTheFileAndTheSystemsMessage) {
  const std::string missing = path("no/such/dir/x.svg");
  EXPECT_EQ(failure_of([&] { start_html_log(missing); }), missing + ": No such file or directory");
  EXPECT_EQ(failure_of([&] { stop_html_log(missing); }), missing + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "no"));
  std::filesystem::create_directory(dir_.path() / "adir");
  EXPECT_EQ(failure_of([&] { start_html_log(path("adir")); }), path("adir") + ": Is a directory");
  // The open succeeds here, so the error arises from writing the header.
  EXPECT_EQ(failure_of([] { start_html_log("/dev/full"); }), "/dev/full: No space left on device");
}

}  // namespace
}  // namespace joinery::drawing::file_test
