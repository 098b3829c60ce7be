#include "picture/number.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace joinery::pictures {

namespace {

constexpr std::uint64_t powers_of_ten[] = {1,
                                           10,
                                           100,
                                           1000,
                                           10000,
                                           100000,
                                           1000000,
                                           10000000,
                                           100000000,
                                           1000000000,
                                           10000000000,
                                           100000000000,
                                           1000000000000,
                                           10000000000000,
                                           100000000000000,
                                           1000000000000000,
                                           10000000000000000};

// Most numbers a drawing writes are integers or have a few binary fraction
// digits (3.75, -15.9375, 0.46875). Such a value m / 2^k is exactly the
// decimal m 5^k / 10^k, so its rounding to six significant digits can be done
// in integers, ties to even decided exactly, which is what "%.6g" does with
// the exact value. The fast path takes magnitudes from 2^-10 up to below
// 999999.5 with at most 10 fraction bits: they never need exponent form, and
// m 5^k stays below 10^16. Everything else goes to std::to_chars.
constexpr int most_fraction_bits = 10;

int digit_count(std::uint64_t v) noexcept {
  int digits = 1;
  while (digits < 17 && v >= powers_of_ten[digits]) ++digits;
  return digits;
}

// Writes v in decimal; returns the end.
char* put_integer(char* out, std::uint64_t v) noexcept {
  char digits[20];
  char* d = digits + sizeof digits;
  do {
    *--d = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - d);
  std::memcpy(out, d, n);
  return out + n;
}

// The fast path, or null when the value is not one it takes.
char* format_dyadic(char* out, double value) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) {
    if (mantissa != 0) return nullptr;  // subnormal
    if (negative) *out++ = '-';
    *out++ = '0';
    return out;
  }
  if (!(value < 999999.5 && value > -999999.5)) return nullptr;  // NaN included
  mantissa |= std::uint64_t{1} << 52;
  int exponent = biased - 1075;  // |value| = mantissa * 2^exponent
  const int zeros = std::countr_zero(mantissa);
  mantissa >>= zeros;
  exponent += zeros;
  if (negative) *out++ = '-';
  if (exponent >= 0) return put_integer(out, mantissa << exponent);  // below 10^6, so no rounding
  const int k = -exponent;
  if (k > most_fraction_bits) return nullptr;

  // |value| = exact / 10^k, to be rounded to six significant digits.
  std::uint64_t exact = mantissa;
  for (int i = 0; i < k; ++i) exact *= 5;
  int scale = k;
  const int digits = digit_count(exact);
  if (digits > 6) {
    const int dropped = digits - 6;
    const std::uint64_t unit = powers_of_ten[dropped];
    std::uint64_t kept = exact / unit;
    const std::uint64_t rest = exact % unit;
    const std::uint64_t half = unit / 2;
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    exact = kept;
    scale -= dropped;
    // A carry to 10^6 has one trailing zero more, dropped below; the bound
    // on |value| keeps it out of exponent form.
  }
  while (scale > 0 && exact % 10 == 0) {
    exact /= 10;
    --scale;
  }
  if (scale <= 0) return put_integer(out, exact * powers_of_ten[-scale]);
  const std::uint64_t unit = powers_of_ten[scale];
  out = put_integer(out, exact / unit);
  *out++ = '.';
  std::uint64_t fraction = exact % unit;
  for (int i = scale - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + scale;
}

}  // namespace

// std::to_chars with a precision is specified to produce what printf does in
// the "C" locale with "%.*g", so the general format with precision 6 is "%g".
char* format_g(char* first, double value) noexcept {
  if (char* end = format_dyadic(first, value)) return end;
  const auto result = std::to_chars(first, first + number_text_capacity, value, std::chars_format::general, 6);
  return result.ptr;
}

char* format_d(char* first, long long value) noexcept {
  return std::to_chars(first, first + number_text_capacity, value).ptr;
}

std::string g_text(double value) {
  char buffer[number_text_capacity];
  return {buffer, format_g(buffer, value)};
}

std::string d_text(long long value) {
  char buffer[number_text_capacity];
  return {buffer, format_d(buffer, value)};
}

}  // namespace joinery::pictures
