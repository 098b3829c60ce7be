#include "number.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "detail/exact_decimal.hpp"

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
                                           10000000000000000,
                                           100000000000000000,
                                           1000000000000000000,
                                           10000000000000000000u};

// "00" to "99": writing two digits per division halves the divisions.
constexpr char digit_pairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of v (1 for 0). The bit width gives the
// count to within one: 1233 / 4096 is just above log10(2).
int digit_count(std::uint64_t v) noexcept {
  const std::uint64_t w = v | 1;
  const int guess = (static_cast<int>(std::bit_width(w)) * 1233) >> 12;
  return guess + (w >= powers_of_ten[guess] ? 1 : 0);
}

// Writes the `digits` lowest decimal digits of v, leading zeros included,
// ending at `end`. Values that fit in 32 bits, which is nearly all of them,
// take the cheaper 32-bit divisions.
template <class Unsigned>
void put_digits_as(char* end, Unsigned v, int digits) noexcept {
  while (digits >= 2) {
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * (v % 100), 2);
    v /= 100;
    digits -= 2;
  }
  if (digits == 1) end[-1] = static_cast<char>('0' + v % 10);
}

void put_digits_before(char* end, std::uint64_t v, int digits) noexcept {
  if (v <= UINT32_MAX) {
    put_digits_as(end, static_cast<std::uint32_t>(v), digits);
  } else {
    put_digits_as(end, v, digits);
  }
}

// v / 10^e and v % 10^e for 0 <= e <= 19. The divisor is a constant in each
// case, which the compiler turns into a multiplication: a division by a
// variable takes tens of cycles, and the fast path would make several.
struct quotient {
  std::uint64_t q;
  std::uint64_t r;
};

template <int E>
quotient divide_by(std::uint64_t v) noexcept {
  constexpr std::uint64_t d = powers_of_ten[E];
  return {v / d, v % d};
}

quotient divide_by_power_of_ten(std::uint64_t v, int e) noexcept {
  switch (e) {
    case 0:
      return divide_by<0>(v);
    case 1:
      return divide_by<1>(v);
    case 2:
      return divide_by<2>(v);
    case 3:
      return divide_by<3>(v);
    case 4:
      return divide_by<4>(v);
    case 5:
      return divide_by<5>(v);
    case 6:
      return divide_by<6>(v);
    case 7:
      return divide_by<7>(v);
    case 8:
      return divide_by<8>(v);
    case 9:
      return divide_by<9>(v);
    case 10:
      return divide_by<10>(v);
    case 11:
      return divide_by<11>(v);
    case 12:
      return divide_by<12>(v);
    case 13:
      return divide_by<13>(v);
    case 14:
      return divide_by<14>(v);
    default:
      return {v / powers_of_ten[e], v % powers_of_ten[e]};
  }
}

// Writes v in decimal; returns the end.
char* put_integer(char* out, std::uint64_t v) noexcept {
  const int digits = digit_count(v);
  put_digits_before(out + digits, v, digits);
  return out + digits;
}

// Most numbers a drawing writes are integers or have a few binary fraction
// digits (3.75, -15.9375, 0.46875). Such a value m / 2^k is exactly the
// decimal m 5^k / 10^k, so its rounding to six significant digits can be done
// in integers, ties to even decided exactly, which is what "%.6g" does with
// the exact value. The fast path takes every such value with at most 10
// fraction bits whose m 5^k fits in 64 bits: from 2^-10 up, every integer
// below 2^63 and, at 10 fraction bits, up to some 1.8 10^9. Its decimal
// exponent is then at least -4, so exponent form is only ever needed for
// large magnitudes.
// Everything else goes to std::to_chars, or, where the standard library
// has no floating-point std::to_chars, to the exact expansion
// (detail/exact_decimal.hpp), which writes the same bytes.
constexpr int most_fraction_bits = 10;

// The largest m for which m 5^k fits in 64 bits, by k.
constexpr std::uint64_t largest_mantissa[] = {
    UINT64_MAX,          UINT64_MAX / 5,       UINT64_MAX / 25,      UINT64_MAX / 125,
    UINT64_MAX / 625,    UINT64_MAX / 3125,    UINT64_MAX / 15625,   UINT64_MAX / 78125,
    UINT64_MAX / 390625, UINT64_MAX / 1953125, UINT64_MAX / 9765625,
};
constexpr std::uint64_t powers_of_five[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625};

// The fast path, or null when the value is not one it takes; nothing is
// written then.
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
  mantissa |= std::uint64_t{1} << 52;
  int exponent = biased - 1075;  // |value| = mantissa * 2^exponent
  // |value| = exact / 10^k
  std::uint64_t exact = 0;
  int k = 0;
  if (exponent >= 0) {
    if (exponent > 10) return nullptr;  // 2^63 or more; infinities and NaN too
    exact = mantissa << exponent;
  } else {
    const int zeros = std::min(std::countr_zero(mantissa), -exponent);
    mantissa >>= zeros;
    k = -(exponent + zeros);
    if (k > most_fraction_bits || mantissa > largest_mantissa[k]) return nullptr;
    exact = mantissa * powers_of_five[k];
  }

  // Rounded to six significant digits: |value| = kept / 10^scale, and the
  // decimal exponent of the rounded value is `exponent10`.
  const int digits = digit_count(exact);
  int exponent10 = digits - 1 - k;
  std::uint64_t kept = exact;
  int scale = k;
  if (digits > 6) {
    const int dropped = digits - 6;
    const std::uint64_t unit = powers_of_ten[dropped];
    const quotient split = divide_by_power_of_ten(exact, dropped);
    kept = split.q;
    const std::uint64_t rest = split.r;
    const std::uint64_t half = unit / 2;
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    scale -= dropped;
    if (kept == 1000000) {
      kept = 100000;
      --scale;
      ++exponent10;
    }
  }
  if (negative) *out++ = '-';

  if (exponent10 >= 6) {
    // Exponent form: kept has six digits here, as rounding took place.
    int shown = 6;
    while (kept % 10 == 0) {
      kept /= 10;
      --shown;
    }
    const std::uint64_t lead = divide_by_power_of_ten(kept, shown - 1).q;
    *out++ = static_cast<char>('0' + lead);
    if (shown > 1) {
      *out++ = '.';
      put_digits_before(out + shown - 1, kept, shown - 1);
      out += shown - 1;
    }
    *out++ = 'e';
    *out++ = '+';
    std::memcpy(out, digit_pairs + 2 * exponent10, 2);  // below 20
    return out + 2;
  }

  while (scale > 0 && kept % 10 == 0) {
    kept /= 10;
    --scale;
  }
  if (scale <= 0) return put_integer(out, kept * powers_of_ten[-scale]);
  const quotient split = divide_by_power_of_ten(kept, scale);
  out = put_integer(out, split.q);
  *out++ = '.';
  put_digits_before(out + scale, split.r, scale);
  return out + scale;
}

}  // namespace

// std::to_chars with a precision is specified to produce what printf does in
// the "C" locale with "%.*g", so the general format with precision 6 is "%g".
char* format_g(char* first, double value) noexcept {
  if (char* end = format_dyadic(first, value)) return end;
#ifdef JOINERY_NO_FLOATING_TO_CHARS
  return detail::format_g_exactly(first, value);
#else
  const auto result = std::to_chars(first, first + number_text_capacity, value, std::chars_format::general, 6);
  return result.ptr;
#endif
}

char* format_d(char* first, long long value) noexcept {
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *first++ = '-';
    magnitude = 0 - magnitude;
  }
  return put_integer(first, magnitude);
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
