// The "%g" text of any double, from its exact decimal value, with no help
// from the standard library: for a library without the floating-point
// std::to_chars (an older libc++). It is the exact value's expansion in
// decimal, computed on a big integer, then rounded as number.hpp says, so
// its bytes are those of std::to_chars and of printf in the "C" locale.
#pragma once

namespace joinery::pictures::detail {

// Writes the text into [first, first + number_text_capacity) and returns
// its end; infinities are "inf" and "-inf", NaNs "nan" and "-nan".
[[nodiscard]] char* format_g_exactly(char* first, double value) noexcept;

}  // namespace joinery::pictures::detail
