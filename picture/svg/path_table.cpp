#include "path_table.hpp"

#include <algorithm>
#include <new>

namespace joinery::pictures::detail {

void path_table::reserve(std::size_t paths) noexcept {
  paths = std::min(paths, reserved_paths);
  std::size_t size = slots_.size();
  while (4 * paths > 3 * size) size *= 2;
  try {
    if (size != slots_.size()) rehash(size);
    copies_.reserve(paths);
  } catch (const std::bad_alloc&) {
    // A smaller table than hoped for, or no room for the copies' index:
    // both grow when they must.
  }
}

std::uint32_t path_table::find_or_add(const path& p, std::uint32_t id) {
  if (4 * (count_ + 1) > 3 * slots_.size()) rehash(slots_.size() * 2);
  const std::uint64_t h = p.hash();
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    slot& s = slots_[i];
    if (s.id == 0) {
      // The slot is taken only once the copy is kept.
      copies_.add(p, static_cast<std::uint32_t>(h));
      s = {id, tag};
      ++count_;
      return 0;
    }
    if (s.tag == tag && copies_.same(p, s.id)) return s.id;
  }
}

void path_table::rehash(std::size_t size) {
  zeroed_array<slot> old(size);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const slot& s : old) {
    if (s.id == 0) continue;
    const std::uint64_t h = (std::uint64_t{s.tag} << 32) | copies_.low_hash(s.id);
    std::size_t i = h & mask;
    while (slots_[i].id != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace joinery::pictures::detail
