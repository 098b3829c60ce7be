// Files for tests: a fresh directory per test case, whole-file reads, and
// the well-formedness check of XML documents.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace joinery::testing {

// A directory made empty for the running test case and removed after it.
class scratch_dir {
 public:
  scratch_dir() : path_(std::filesystem::temp_directory_path() / unique_name()) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  ~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  static std::string unique_name() {
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "joinery-" + std::to_string(::getpid()) + "-" + test.test_suite_name() + "-" + test.name();
    // Parameterised tests have slashes in their names.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    return name;
  }

  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool have_xmllint() {
  static const bool found = std::system("command -v xmllint >/dev/null 2>&1") == 0;
  return found;
}

// What xmllint makes of a document; `skipped` where it is not installed, so
// that the caller can report the check as skipped (GTEST_SKIP) rather than
// passed.
enum class xml_check { well_formed, malformed, skipped };

inline std::ostream& operator<<(std::ostream& out, xml_check c) {
  switch (c) {
    case xml_check::well_formed:
      return out << "well-formed";
    case xml_check::malformed:
      return out << "malformed";
    case xml_check::skipped:
      return out << "skipped (xmllint is not installed)";
  }
  return out << "unknown";
}

inline xml_check check_well_formed(const std::filesystem::path& file) {
  if (!have_xmllint()) return xml_check::skipped;
  const bool ok = std::system(("xmllint --noout --huge '" + file.string() + "'").c_str()) == 0;
  return ok ? xml_check::well_formed : xml_check::malformed;
}

}  // namespace joinery::testing
