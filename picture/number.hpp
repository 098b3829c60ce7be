/// \file
/// The one place where numbers become text, into the caller's buffer. Neither
/// formatter reads the locale, so a process switched to a decimal-comma locale
/// still writes `0.46875`: `format_d` writes its digits itself, and `format_g`
/// writes the values a drawing mostly has (integers and numbers with a few
/// binary fraction digits) itself, exactly, and hands the rest to
/// `std::to_chars`, or, with a standard library that has no floating-point
/// `std::to_chars`, to an exact decimal expansion of its own.
///
/// `format_g` writes the text of printf's `"%g"` (that is, `"%.6g"`): the exact
/// decimal value rounded to six significant digits, ties to even, trailing
/// zeros and a trailing point dropped, exponent form (`1e-05`,
/// `1.23457e+06`) when the decimal exponent is below -4 or at least 6;
/// negative zero is `-0`. `format_d` writes a plain decimal integer, as `"%d"`
/// does.
#pragma once

#include <cstddef>
#include <string>

namespace joinery::pictures {

/// Room enough for any text either formatter writes (`-1.23457e-308` is the
/// longest `"%g"` text, `-9223372036854775808` the longest integer).
inline constexpr std::size_t number_text_capacity = 24;

/// Writes the `"%g"` text of `value` into
/// `[first, first + number_text_capacity)` and returns the end of what it
/// wrote. No terminating zero is written. The caller provides all
/// `number_text_capacity` bytes, however short the text.
[[nodiscard]] char* format_g(char* first, double value) noexcept;
/// Writes the `"%d"` text of `value`, as `format_g` writes its text: into
/// `[first, first + number_text_capacity)`, returning the end.
[[nodiscard]] char* format_d(char* first, long long value) noexcept;

/// The text of `format_g` as a string, for tests and for callers off the hot
/// path; throws only `std::bad_alloc`.
[[nodiscard]] std::string g_text(double value);
/// The text of `format_d` as a string; throws only `std::bad_alloc`.
[[nodiscard]] std::string d_text(long long value);

}  // namespace joinery::pictures
