// The "%g" formatter has a fast path for values with few binary fraction
// digits, which is most of what a drawing writes. Here it is checked against
// the C library's "%g" over millions of such values, around every edge of
// that path: ties at the sixth digit, carries, the magnitude bounds, signs,
// zeros, and the coordinates a drawing of a large tree produces.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "picture/number.hpp"

namespace joinery::pictures::number_fast_path_test {
namespace {

std::string printf_g(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

struct agreement {
  long long checked = 0;
  void operator()(double v) {
    ASSERT_EQ(g_text(v), printf_g(v)) << "bits " << std::bit_cast<std::uint64_t>(v);
    ++checked;
  }
};

struct fast_row {
  double value;
  const char* text;
};

// Each row's text is both ours and printf's.
template <std::size_t N>
void check_rows(const fast_row (&rows)[N]) {
  for (const fast_row& row : rows) {
    EXPECT_EQ(g_text(row.value), row.text) << printf_g(row.value);
    EXPECT_EQ(printf_g(row.value), row.text);
  }
}

// `count` values m / 2^f of either sign, with m of `min_width` to
// `max_width` bits and f from 0 to `max_fraction_bits`.
void check_random_dyadics(agreement& check, std::mt19937_64& random, int count, int min_width, int max_width,
                          int max_fraction_bits) {
  std::uniform_int_distribution<int> fraction_bits(0, max_fraction_bits);
  std::uniform_int_distribution<int> width(min_width, max_width);
  for (int i = 0; i < count; ++i) {
    const auto m = static_cast<double>(random() >> (64 - width(random)));
    const double v = std::ldexp(m, -fraction_bits(random));
    check((random() & 1) != 0 ? -v : v);
  }
}

TEST(NumberFastPath, EdgeRows) {
  const fast_row rows[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {999999.0, "999999"},
      {999999.25, "999999"},
      {999999.5, "1e+06"},  // just outside the fast path: a carry into exponent form
      {-999999.5, "-1e+06"},
      {999998.5, "999998"},            // tie, to even
      {999997.5, "999998"},            // tie, to even
      {99999.96875, "100000"},         // a carry that adds a digit
      {0.0009765625, "0.000976562"},   // 2^-10: a tie at the sixth digit, to even
      {0.00048828125, "0.000488281"},  // 2^-11: beyond the fast path
      {1.0 / 1024 * 3, "0.00292969"},
      {0.46875, "0.46875"},
      {-15.9375, "-15.9375"},
      {7503.75, "7503.75"},
      {-1234.5625, "-1234.56"},  // tie, to even
      {1234.5675, "1234.57"},    // not dyadic
      {524287.5, "524288"},      // tie, to even
      {524286.5, "524286"},      // tie, to even
  };
  check_rows(rows);
}

TEST(NumberFastPath, AgreesWithPrintfOnDyadicValues) {
  std::mt19937_64 random(20261221);
  agreement check;
  // Mantissas of every width, so that every digit count and every rounding
  // position is reached, with both signs.
  check_random_dyadics(check, random, 1'500'000, 1, 34, 12);
  std::uniform_int_distribution<int> fraction_bits(0, 12);
  // Exact ties at the sixth significant digit: d.ddddd5 with nothing after.
  std::uniform_int_distribution<long long> seven(1'000'000, 9'999'999);
  for (int i = 0; i < 500'000; ++i) {
    const long long tie = seven(random) / 10 * 10 + 5;
    const double v = static_cast<double>(tie) / std::ldexp(1.0, fraction_bits(random));
    check(v);
    check(-v);
  }
  // Around the upper bound of the fast path.
  for (double v = 999990.0; v < 1000010.0; v += 1.0 / 64) {
    check(v);
    check(-v);
  }
  // Around 2^-10 and 10^-4, the lower end.
  for (int k = 8; k <= 16; ++k) {
    for (long long m = 1; m < 20000; ++m) check(std::ldexp(static_cast<double>(m), -k));
  }
  EXPECT_GT(check.checked, 2'500'000);
}

// What a drawing writes: integer node positions on rows 15 apart, circle
// extremes at +-3.75, label origins at x - 1.125 n and y - 0.9375, a stroke
// of 0.46875, and the view's matrix entries.
TEST(NumberFastPath, AgreesWithPrintfOnDrawingCoordinates) {
  std::mt19937_64 random(1);
  agreement check;
  std::uniform_int_distribution<long long> x(-40'000'000, 40'000'000);
  std::uniform_int_distribution<int> row(0, 60);
  std::uniform_int_distribution<int> label(0, 20);
  for (int i = 0; i < 500'000; ++i) {
    const auto cx = static_cast<double>(x(random));
    const double cy = -15.0 * row(random);
    check(cx);
    check(cy);
    check(cx + 3.75);
    check(cx - 3.75);
    check(cx - 2.25 * label(random) * 0.5);
    check(cy - 0.9375);
    check(3 * cx);
    check((-cx) * 3.0);
  }
  for (const double v : {0.46875, 3.75, 9.981229324356706, 57.29577951308232 * 0.0}) check(v);
  EXPECT_GT(check.checked, 4'000'000);
}

// Exponent form, which large coordinates need: the exponent as two digits,
// mantissas with every count of trailing zeros, carries into the next power
// of ten, and the bounds of the path (m 5^k just within and just beyond 64
// bits, and integers around 2^63).
TEST(NumberFastPath, ExponentFormRows) {
  const fast_row rows[] = {
      {1000000.0, "1e+06"},
      {-1000000.0, "-1e+06"},
      {1000005.0, "1e+06"},        // tie, to even
      {1000015.0, "1.00002e+06"},  // tie, to even
      {1000014.75, "1.00001e+06"},
      {1234567.0, "1.23457e+06"},
      {-3234950.25, "-3.23495e+06"},  // tie, to even
      {3234950.75, "3.23495e+06"},
      {3234955.0, "3.23496e+06"},  // tie, to even
      {9999995.0, "1e+07"},        // a carry into the next exponent
      {9999994.9990234375, "9.99999e+06"},
      {1200000.0, "1.2e+06"},
      {120000000.0, "1.2e+08"},
      {1e15, "1e+15"},
      {123456789012345678.0, "1.23457e+17"},
      {9223372036854774784.0, "9.22337e+18"},  // the largest double below 2^63
      {9223372036854775808.0, "9.22337e+18"},  // 2^63: beyond the fast path
      {1e19, "1e+19"},
      {1e20, "1e+20"},
      {1888946593147.0 / 1024, "1.84467e+09"},  // 10 fraction bits: m 5^10 just fits
      {1888946593149.0 / 1024, "1.84467e+09"},  // ... and just does not
      {std::ldexp(9007199254740991.0, -1), "4.5036e+15"},
  };
  check_rows(rows);
}

// Wide mantissas at every fraction bit count, so that the 64-bit bound on
// m 5^k is crossed from both sides, and integers up to and beyond 2^63.
TEST(NumberFastPath, AgreesWithPrintfOnWideValues) {
  std::mt19937_64 random(63);
  agreement check;
  check_random_dyadics(check, random, 400'000, 35, 53, 11);
  std::uniform_int_distribution<int> shift(0, 14);
  for (int i = 0; i < 200'000; ++i) {
    const auto m = static_cast<double>(random() >> 11 | std::uint64_t{1} << 52);
    check(std::ldexp(m, shift(random)));
  }
  EXPECT_EQ(check.checked, 600'000);
}

}  // namespace
}  // namespace joinery::pictures::number_fast_path_test
