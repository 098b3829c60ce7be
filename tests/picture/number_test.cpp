#include "picture/number.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <locale>
#include <random>
#include <string>

#include "picture/detail/exact_decimal.hpp"
#include "picture/picture.hpp"
#include "picture/svg.hpp"

// glibc keeps the list of locale directories it read from LOCPATH for the
// life of the process, which LeakSanitizer reports as a leak when the test
// below compiles its own locale.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace joinery::pictures::number_test {
namespace {

std::string printf_g(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

struct g_row {
  double value;
  const char* text;
};

const double inf = std::numeric_limits<double>::infinity();
const g_row general_rows[] = {
    {0.0, "0"},
    {-0.0, "-0"},
    {3.0, "3"},
    {-3.0, "-3"},
    {0.46875, "0.46875"},
    {-1.125, "-1.125"},
    {-15.9375, "-15.9375"},
    {2.5, "2.5"},
    {1002.625, "1002.62"},  // exact tie: to the even digit
    {1003.375, "1003.38"},  // exact tie: to the even digit
    {0.1 + 0.2, "0.3"},
    {123456.0, "123456"},
    {999999.0, "999999"},
    {999999.5, "1e+06"},  // rounds up into exponent form
    {1234567.0, "1.23457e+06"},
    {1e6, "1e+06"},
    {1e100, "1e+100"},
    {0.0001, "0.0001"},
    {0.00012345678, "0.000123457"},
    {0.00001, "1e-05"},
    {-0.00001, "-1e-05"},
    {1.5e-7, "1.5e-07"},
    {5e-324, "4.94066e-324"},
    {1.0 / std::sin(0.2007128639793479 / 2.0), "9.98123"},
    {inf, "inf"},
    {-inf, "-inf"},
};

TEST(NumberText, GeneralFormatRows) {
  for (const g_row& row : general_rows) {
    EXPECT_EQ(g_text(row.value), row.text) << "value " << printf_g(row.value);
  }
}

// The exact expansion that stands in for std::to_chars where the standard
// library lacks its floating-point form writes the same rows, and agrees
// with printf on every value, those of the fast path too.
std::string exactly(double v) {
  char buffer[number_text_capacity];
  return {buffer, detail::format_g_exactly(buffer, v)};
}

TEST(NumberText, ExactExpansionRows) {
  for (const g_row& row : general_rows) {
    EXPECT_EQ(exactly(row.value), row.text) << "value " << printf_g(row.value);
  }
  const g_row extremes[] = {
      {std::numeric_limits<double>::max(), "1.79769e+308"},
      {std::numeric_limits<double>::min(), "2.22507e-308"},
      {-std::numeric_limits<double>::denorm_min(), "-4.94066e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {9999995.0, "1e+07"},        // the carry runs through every digit
      {0.000099999951, "0.0001"},  // the carry lifts it into the fixed form
      {123456.5, "123456"},        // exact tie: to the even digit
      {123457.5, "123458"},
  };
  for (const g_row& row : extremes) {
    EXPECT_EQ(exactly(row.value), row.text) << "value " << printf_g(row.value);
  }
}

TEST(NumberText, ExactExpansionAgreesWithPrintf) {
  std::mt19937_64 random(20260611);
  auto check = [&](double v) { ASSERT_EQ(exactly(v), printf_g(v)) << "bits " << std::bit_cast<std::uint64_t>(v); };
  for (int i = 0; i < 200000; ++i) check(std::bit_cast<double>(random()));
  std::uniform_int_distribution<long long> mantissa(-99999999, 99999999);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int i = 0; i < 100000; ++i) check(static_cast<double>(mantissa(random)) * std::pow(10.0, exponent(random)));
  std::uniform_int_distribution<long long> seven_digits(1000000, 9999999);
  std::uniform_int_distribution<int> halvings(0, 10);
  for (int i = 0; i < 100000; ++i) check(std::ldexp(static_cast<double>(seven_digits(random)), -halvings(random)));
}

TEST(NumberText, IntegerRows) {
  const std::pair<long long, const char*> rows[] = {
      {0, "0"},
      {1, "1"},
      {-1, "-1"},
      {65000, "65000"},
      {std::numeric_limits<long long>::max(), "9223372036854775807"},
      {std::numeric_limits<long long>::min(), "-9223372036854775808"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(d_text(value), text);
}

// The formatter must agree with the C library's "%g" in the "C" locale: over
// arbitrary bit patterns, over short decimals, and over dyadic values that put
// exact ties at the sixth digit.
TEST(NumberText, AgreesWithPrintfOverManyValues) {
  std::mt19937_64 random(20240611);
  int checked = 0;
  auto check = [&](double v) {
    if (!std::isfinite(v)) return;
    ASSERT_EQ(g_text(v), printf_g(v)) << "bits " << std::bit_cast<std::uint64_t>(v);
    ++checked;
  };
  for (int i = 0; i < 200000; ++i) check(std::bit_cast<double>(random()));
  std::uniform_int_distribution<long long> mantissa(-99999999, 99999999);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int i = 0; i < 200000; ++i) {
    check(static_cast<double>(mantissa(random)) * std::pow(10.0, exponent(random)));
  }
  std::uniform_int_distribution<long long> seven_digits(1000000, 9999999);
  std::uniform_int_distribution<int> halvings(0, 10);
  for (int i = 0; i < 200000; ++i) {
    check(std::ldexp(static_cast<double>(seven_digits(random)), -halvings(random)));
  }
  EXPECT_GT(checked, 500000);
}

TEST(NumberText, IntegersAgreeWithPrintf) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    const auto v = static_cast<long long>(random()) >> (random() % 64);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", v);
    ASSERT_EQ(d_text(v), buffer);
  }
}

// Switches the process to a locale whose decimal separator is a comma: one the
// system has, or else one compiled from the system's locale sources into a
// temporary directory. Returns false when neither is possible.
bool switch_to_decimal_comma(std::filesystem::path& compiled) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) return true;
  }
  if (std::system("command -v localedef >/dev/null 2>&1") != 0) return false;
  char pattern[] = "/tmp/joinery-locale-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  compiled = pattern;
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (compiled / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  setenv("LOCPATH", compiled.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(NumberText, DecimalCommaLocaleChangesNothing) {
  std::filesystem::path compiled;
  const bool switched = switch_to_decimal_comma(compiled);
  if (switched) {
    // The C++ global locale too, for anything that would consult it.
    std::locale::global(std::locale(std::setlocale(LC_ALL, nullptr)));
    ASSERT_EQ(printf_g(0.46875), "0,46875") << "the locale is not in force";
    EXPECT_EQ(g_text(0.46875), "0.46875");
    EXPECT_EQ(g_text(1234567.0), "1.23457e+06");
    const picture p = cut_path(outline{.width = 0.46875}, path_line(path_start(empty_path, {0.5, -1.25}), {2.5, 3.0}),
                               solid({0.0, 0.0, 0.0, 1.0}));
    const std::string document = svg_document({90, 90}, {{-15, -15}, {30, 30}}, p);
    EXPECT_NE(document.find("d=\"M0.5 -1.25L2.5 3\""), std::string::npos) << document;
    EXPECT_NE(document.find("stroke-width=\"0.46875\""), std::string::npos) << document;
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
  if (!compiled.empty()) std::filesystem::remove_all(compiled);
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma on this machine";
}

}  // namespace
}  // namespace joinery::pictures::number_test
