// Each scenario run in a fresh working directory: exactly its files
// appear, each a well-formed SVG document.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "main/scenarios.hpp"
#include "scratch.hpp"

namespace joinery::demo::scenario_files_test {
namespace {

struct scenario_row {
  const char* name;
  void (*run)();
  std::set<std::string> files;
};

class ScenarioFiles : public ::testing::TestWithParam<scenario_row> {
 protected:
  // The scenarios write to relative paths under img, so the directory is made first and then
  // entered. The working directory belongs to the whole process, which is why the old one is saved
  // before the change.
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::filesystem::create_directory(dir_.path() / "img");
    std::filesystem::current_path(dir_.path());
  }
  // Runs before the members are destroyed, so the process has left the scratch directory by the
  // time dir_ goes away.
  void TearDown() override { std::filesystem::current_path(home_); }

  std::filesystem::path home_;
  testing::scratch_dir dir_;
};

TEST_P(ScenarioFiles, WritesExactlyItsPictures) {
  ::testing::internal::CaptureStdout();
  // Output is captured and dropped because test3 prints a line; only the files matter here.
  GetParam().run();
  (void)::testing::internal::GetCapturedStdout();
  std::set<std::string> written;
  // Walks the whole scratch directory, not just img, so a picture written to the wrong place also
  // fails the comparison.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    if (entry.is_regular_file()) written.insert(std::filesystem::relative(entry.path(), dir_.path()).string());
  }
  EXPECT_EQ(written, GetParam().files);
  for (const std::string& file : written) {
    // The relative name resolves because the working directory is still the scratch directory.
    const testing::xml_check xml = testing::check_well_formed(file);
    if (xml == testing::xml_check::skipped) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(xml, testing::xml_check::well_formed) << file;
  }
}

// An empty set, as for test3 and test5, demands that no file appears at all.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScenarioFiles,
    ::testing::Values(
        scenario_row{"test1", [] { test1(); }, {"img/test1_1.svg", "img/test1_2.svg"}},
        scenario_row{"test2", [] { test2(); }, {"img/test2_union.svg", "img/test2_inter.svg", "img/test2_diff.svg"}},
        scenario_row{"test3", [] { test3(); }, {}},
        scenario_row{"test4", [] { test4(); }, {"img/partition_true.svg", "img/partition_false.svg"}},
        scenario_row{"test5", [] { test5(); }, {}}, scenario_row{"test6", [] { test6(); }, {"img/bal_4_8.svg"}},
        scenario_row{"test7", [] { test7(); }, {"img/test7_1.svg", "img/test7_2.svg"}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace joinery::demo::scenario_files_test
