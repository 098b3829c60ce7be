// JOINERY_ALWAYS_INLINE: for the few small functions on every update's path
// (making a record, the AVL join's common case), whose handles passed by
// value stay in registers only when inlined.
#pragma once

#if defined(__GNUC__)
#define JOINERY_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define JOINERY_ALWAYS_INLINE inline
#endif
