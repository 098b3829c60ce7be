// The README's tutorial shows files that the tool made: each is what the
// tool writes today for the commands the README gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program.hpp"
#include "same_bytes.hpp"
#include "scratch.hpp"

namespace joinery::tool::docs_test {
namespace {

const std::filesystem::path docs = JOINERY_DOCS;

TEST(Tutorial, TheTreeIsTheToolsPicture) {
  joinery::testing::scratch_dir dir;
  // joinery-draw -o tree.svg 5 3 8 1 4 7 2 6
  const testing::ending e =
      testing::run_program(JOINERY_TOOL, {"-o", "tree.svg", "5", "3", "8", "1", "4", "7", "2", "6"}, dir.path());
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_TRUE(joinery::testing::same_bytes_as_file(docs / "tree.svg", joinery::testing::read_file(dir / "tree.svg")));
}

TEST(Tutorial, TheUnionAndItsPageAreTheTools) {
  joinery::testing::scratch_dir dir;
  std::filesystem::copy_file(docs / "union.jd", dir.path() / "union.jd");
  // joinery-draw -f union.jd --html union.html --trace
  const testing::ending e =
      testing::run_program(JOINERY_TOOL, {"-f", "union.jd", "--html", "union.html", "--trace"}, dir.path());
  ASSERT_EQ(e.status, 0) << e.err;
  for (const char* name : {"union.svg", "union.html"}) {
    EXPECT_TRUE(joinery::testing::same_bytes_as_file(docs / name, joinery::testing::read_file(dir / name))) << name;
  }
}

TEST(Tutorial, TheSchemesPageAndPicturesAreTheTools) {
  joinery::testing::scratch_dir dir;
  std::filesystem::copy_file(docs / "schemes.jd", dir.path() / "schemes.jd");
  const std::vector<std::vector<std::string>> commands = {
      // joinery-draw -f schemes.jd --compare --annotate scheme --html schemes.html
      {"-f", "schemes.jd", "--compare", "--annotate", "scheme", "--html", "schemes.html"},
      // joinery-draw -f schemes.jd --balance red-black --annotate scheme -o red-black.svg
      {"-f", "schemes.jd", "--balance", "red-black", "--annotate", "scheme", "-o", "red-black.svg"},
      // joinery-draw -f schemes.jd --balance treap --annotate scheme -o treap.svg
      {"-f", "schemes.jd", "--balance", "treap", "--annotate", "scheme", "-o", "treap.svg"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    const testing::ending e = testing::run_program(JOINERY_TOOL, arguments, dir.path());
    ASSERT_EQ(e.status, 0) << e.err;
  }
  for (const char* name : {"schemes.html", "red-black.svg", "treap.svg"}) {
    EXPECT_TRUE(joinery::testing::same_bytes_as_file(docs / name, joinery::testing::read_file(dir / name))) << name;
  }
}

}  // namespace
}  // namespace joinery::tool::docs_test
