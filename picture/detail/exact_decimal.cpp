#include "exact_decimal.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace joinery::pictures::detail {

namespace {

// A non-negative integer in base 10^9, lowest limb first. A double is
// m 2^e with m below 2^53 and e from -1074 to 971; its exact value is the
// integer m 2^e, or m 5^-e / 10^-e, at most 767 decimal digits.
class big_decimal {
 public:
  explicit big_decimal(std::uint64_t v) noexcept {
    while (v != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(v % base);
      v /= base;
    }
  }

  void multiply(std::uint32_t factor) noexcept {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product % base);
      carry = product / base;
    }
    while (carry != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(carry % base);
      carry /= base;
    }
  }

  // Multiplies by factor^count, `chunk` factors at a time; factor^chunk
  // is `chunk_power`, below 2^32.
  void multiply_by_power(std::uint32_t factor, int count, std::uint32_t chunk_power, int chunk) noexcept {
    for (; count >= chunk; count -= chunk) multiply(chunk_power);
    std::uint32_t rest = 1;
    for (; count > 0; --count) rest *= factor;
    multiply(rest);
  }

  // Writes the decimal digits, without leading zeros, and returns their
  // count (0 for zero).
  int digits(char* out) const noexcept {
    if (size_ == 0) return 0;
    char* p = out;
    char top[9];
    int n = 0;
    for (std::uint32_t v = limbs_[size_ - 1]; v != 0; v /= 10) top[n++] = static_cast<char>('0' + v % 10);
    while (n > 0) *p++ = top[--n];
    for (int i = size_ - 2; i >= 0; --i) {
      std::uint32_t v = limbs_[i];
      for (int d = 8; d >= 0; --d) {
        p[d] = static_cast<char>('0' + v % 10);
        v /= 10;
      }
      p += 9;
    }
    return static_cast<int>(p - out);
  }

  static constexpr int most_digits = 783;

 private:
  static constexpr std::uint32_t base = 1000000000;
  std::uint32_t limbs_[most_digits / 9 + 2] = {};
  int size_ = 0;
};

char* put(char* out, const char* text) noexcept {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

}  // namespace

char* format_g_exactly(char* first, double value) noexcept {
  constexpr int precision = 6;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  char* out = first;
  if ((bits >> 63) != 0) *out++ = '-';
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return put(out, mantissa == 0 ? "inf" : "nan");
  int exponent = -1074;  // |value| = mantissa 2^exponent
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (mantissa == 0) return put(out, "0");

  // |value| = digits 10^scale, exactly.
  big_decimal exact(mantissa);
  int scale = 0;
  if (exponent >= 0) {
    exact.multiply_by_power(2, exponent, std::uint32_t{1} << 31, 31);
  } else {
    exact.multiply_by_power(5, -exponent, 1220703125, 13);  // 5^13
    scale = exponent;
  }
  char digits[big_decimal::most_digits];
  const int count = exact.digits(digits);

  // The first six digits, rounded to nearest, ties to even; `exponent10` is
  // the decimal exponent of the rounded value.
  std::uint32_t kept = 0;
  for (int i = 0; i < precision; ++i) kept = kept * 10 + (i < count ? static_cast<std::uint32_t>(digits[i] - '0') : 0);
  int exponent10 = count - 1 + scale;
  if (count > precision) {
    const char next = digits[precision];
    bool beyond = false;
    for (int i = precision + 1; i < count && !beyond; ++i) beyond = digits[i] != '0';
    if (next > '5' || (next == '5' && (beyond || (kept & 1) != 0))) ++kept;
    if (kept == 1000000) {
      kept = 100000;
      ++exponent10;
    }
  }
  char shown[precision];
  for (int i = precision - 1; i >= 0; --i, kept /= 10) shown[i] = static_cast<char>('0' + kept % 10);
  int significant = precision;
  while (significant > 1 && shown[significant - 1] == '0') --significant;

  if (exponent10 < -4 || exponent10 >= precision) {
    *out++ = shown[0];
    if (significant > 1) {
      *out++ = '.';
      std::memcpy(out, shown + 1, static_cast<std::size_t>(significant - 1));
      out += significant - 1;
    }
    *out++ = 'e';
    *out++ = exponent10 < 0 ? '-' : '+';
    const int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
  }
  if (exponent10 < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > exponent10; --i) *out++ = '0';
    std::memcpy(out, shown, static_cast<std::size_t>(significant));
    return out + significant;
  }
  const int whole = exponent10 + 1;
  std::memcpy(out, shown, static_cast<std::size_t>(whole));
  out += whole;
  if (significant > whole) {
    *out++ = '.';
    std::memcpy(out, shown + whole, static_cast<std::size_t>(significant - whole));
    out += significant - whole;
  }
  return out;
}

}  // namespace joinery::pictures::detail
