// The reference count of a record: relaxed increments, acquire-release
// decrements. Written with the compiler's atomic builtins; <atomic> would
// do the same, but in C++20 it brings its waiting machinery along, a large
// share of what every user of the set header would otherwise parse.
#pragma once

#include <cstdint>

namespace joinery::detail {

class refcount {
 public:
  // One reference: its maker's.
  constexpr refcount() noexcept = default;
  refcount(const refcount&) = delete;
  refcount& operator=(const refcount&) = delete;

  void add() const noexcept { __atomic_fetch_add(&count_, 1, __ATOMIC_RELAXED); }

  // Whether the holder of a reference holds the only one. The acquire
  // pairs with the release of the drops that brought the count to 1, so
  // whatever their holders read of the record is done.
  [[nodiscard]] bool sole() const noexcept { return __atomic_load_n(&count_, __ATOMIC_ACQUIRE) == 1; }

  // Drops one reference; true when it was the last. A count of 1 seen by
  // its holder cannot change under it (no other reference exists to copy or
  // drop), so the last reference is given up with a load instead of a
  // locked read-modify-write.
  [[nodiscard]] bool drop() const noexcept { return sole() || __atomic_sub_fetch(&count_, 1, __ATOMIC_ACQ_REL) == 0; }

 private:
  mutable std::uint32_t count_ = 1;
};

}  // namespace joinery::detail
