// JOINERY_ALWAYS_INLINE: for the small functions on the paths that every
// update and search takes (making and taking apart a record, the steps of
// a join and of the fused updates, asking for a record ahead of its use),
// whose handles passed by value stay in registers only when inlined, and
// which the compiler would otherwise leave as calls in the larger loops.
#pragma once

#if defined(__GNUC__)
#define JOINERY_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define JOINERY_ALWAYS_INLINE inline
#endif
