/// \file
/// The annotator that shows an augmented tree's values:
/// `draw(annotated(key_printer, augmented_values()), file, m.entries())`
/// writes beside each node's disc the augmented value that its record
/// keeps, the combination over its subtree, so that a reader sees which
/// records an update made anew and what each of them recomputed. The
/// values are read, never recomputed: O(1) a node.
#pragma once

#include <climits>
#include <string>
#include <type_traits>
#include <utility>

#include "../picture/number.hpp"

namespace joinery::drawing {

namespace detail {

// The text of a number as the drawing writes every number: integers in
// decimal, floating-point values as "%g" writes them, truth values as
// "true" and "false".
struct number_text {
  template <class Number>
  [[nodiscard]] std::string operator()(Number value) const {
    static_assert(std::is_arithmetic_v<Number>,
                  "joinery: augmented_values() writes numbers; give it a printer for other augmented values, "
                  "augmented_values(printer)");
    if constexpr (std::is_same_v<Number, bool>) {
      return value ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<Number>) {
      return pictures::g_text(static_cast<double>(value));
    } else if constexpr (std::is_signed_v<Number> || sizeof(Number) < sizeof(long long)) {
      return pictures::d_text(static_cast<long long>(value));
    } else {
      // Past the greatest long long, all but the last digit fit in one.
      if (value <= static_cast<Number>(LLONG_MAX)) return pictures::d_text(static_cast<long long>(value));
      return pictures::d_text(static_cast<long long>(value / 10)) + static_cast<char>('0' + value % 10);
    }
  }
};

}  // namespace detail

/// What `augmented_values` makes: called with a subtree of an augmented
/// set's or map's tree, it gives the text of its root's augmented value.
template <class ValuePrinter>
class augmented_value_printer {
 public:
  /// Writes the values with `value_printer`.
  explicit augmented_value_printer(ValuePrinter value_printer) : value_printer_(std::move(value_printer)) {}

  /// The text of the augmented value of the root of `subtree`, not empty.
  template <class Tree>
  decltype(auto) operator()(const Tree& subtree) {
    static_assert(
        requires(const Tree& t) { t->augmented_value; },
        "joinery: augmented_values() annotates the trees of augmented sets and maps, whose records keep an "
        "augmented value");
    return value_printer_(subtree->augmented_value);
  }

 private:
  ValuePrinter value_printer_;
};

/// An annotator for `annotated` that writes beside each node of an
/// augmented set or map (drawn as its tree, `m.entries()` for a map) the
/// augmented value its record keeps, as `value_printer` gives its text: a
/// `std::string`, or anything else that converts to `std::string_view`.
/// Without a printer, numbers are written as the drawing writes numbers
/// (integers in decimal, floating-point values as "%g"). Beside a folded
/// mark it writes the value of the whole subtree that the mark stands for.
template <class ValuePrinter = detail::number_text>
[[nodiscard]] augmented_value_printer<std::decay_t<ValuePrinter>> augmented_values(ValuePrinter&& value_printer = {}) {
  return augmented_value_printer<std::decay_t<ValuePrinter>>(std::forward<ValuePrinter>(value_printer));
}

}  // namespace joinery::drawing
