// Stand-ins for the few C++20 library names that an older libc++ (the one
// Debian's emscripten ships) lacks and that joinery's units use:
// std::three_way_comparable, std::compare_three_way and std::bit_cast. The
// web build gives this header to every file it compiles (-include), and
// CMake's checks of the standard library (web/CMakeLists.txt) say which of
// them it lacks, so that a library that has a name keeps its own.
//
// They follow the standard's definitions, less what joinery never asks of
// them (the pointer ordering of compare_three_way, say); std::bit_cast is
// the compiler's builtin, which the library's own is written on too.
#pragma once

#include <compare>
#include <concepts>
#include <type_traits>
#include <utility>

#if defined(JOINERY_STAND_IN_THREE_WAY_COMPARABLE) || defined(JOINERY_STAND_IN_COMPARE_THREE_WAY)
namespace joinery_stand_ins {

template <class T, class Category>
concept compares_as = std::same_as<std::common_comparison_category_t<T, Category>, Category>;

template <class T>
concept boolean_testable = std::convertible_to<T, bool>;

template <class T, class U>
concept equality_and_order_with = requires(const std::remove_reference_t<T>& t, const std::remove_reference_t<U>& u) {
  { t == u } -> boolean_testable;
  { t != u } -> boolean_testable;
  { u == t } -> boolean_testable;
  { u != t } -> boolean_testable;
  { t < u } -> boolean_testable;
  { t > u } -> boolean_testable;
  { t <= u } -> boolean_testable;
  { t >= u } -> boolean_testable;
  { u < t } -> boolean_testable;
  { u > t } -> boolean_testable;
  { u <= t } -> boolean_testable;
  { u >= t } -> boolean_testable;
};

template <class T, class U, class Category>
concept three_way_with = equality_and_order_with<T, U> &&
    requires(const std::remove_reference_t<T>& t, const std::remove_reference_t<U>& u) {
  { t <=> u } -> compares_as<Category>;
  { u <=> t } -> compares_as<Category>;
};

}  // namespace joinery_stand_ins
#endif

namespace std {

#ifdef JOINERY_STAND_IN_THREE_WAY_COMPARABLE
template <class T, class Category = partial_ordering>
concept three_way_comparable = joinery_stand_ins::three_way_with<T, T, Category>;
#endif

#ifdef JOINERY_STAND_IN_COMPARE_THREE_WAY
struct compare_three_way {
  template <class T, class U>
  requires joinery_stand_ins::three_way_with<T, U, partial_ordering>
  constexpr auto operator()(T&& t, U&& u) const noexcept(noexcept(std::forward<T>(t) <=> std::forward<U>(u))) {
    return std::forward<T>(t) <=> std::forward<U>(u);
  }
  using is_transparent = void;
};
#endif

#ifdef JOINERY_STAND_IN_BIT_CAST
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
    [[nodiscard]] constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

}  // namespace std
