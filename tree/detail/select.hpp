// A choice between two pointers as a conditional move.
#pragma once

namespace joinery::detail {

// `condition ? yes : no`, branch-free. The compiler's own choice between a
// branch and a move goes to the branch in a tree descent, where it is
// mispredicted at every other level.
template <class T>
[[nodiscard]] T* select(bool condition, T* yes, T* no) noexcept {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("test %[condition], %[condition]\n\tcmovne %[yes], %[no]"
      : [no] "+r"(no)
      : [condition] "r"(condition), [yes] "r"(yes)
      : "cc");
  return no;
#else
  return condition ? yes : no;
#endif
}

}  // namespace joinery::detail
