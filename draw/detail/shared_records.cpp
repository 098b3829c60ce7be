#include "shared_records.hpp"

#include <bit>
#include <cstdint>

namespace joinery::drawing::detail {
namespace {

// The records seen, in one table of open addressing: a drawing of versions
// makes one look-up per node, twice, and a table of nodes allocated one by
// one would cost more than the rest of the drawing's bookkeeping.
class record_table {
 public:
  struct entry {
    const void* record = nullptr;
    std::size_t last_holder = 0;  // the last version seen holding it
    bool shared = false;          // held by two versions or more
  };

  // Room for `records` records, at most half full.
  explicit record_table(std::size_t records) : entries_(std::bit_ceil(2 * records + 2)), mask_(entries_.size() - 1) {}

  // The entry of `r`, made empty if `r` is new.
  [[nodiscard]] entry& at(const void* r) noexcept {
    // Records lie at least 16 bytes apart, so the low bits say little.
    // The hash is 64 bits wide, and its top bits index the table.
    std::size_t slot = static_cast<std::size_t>(
        (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(r) >> 4) * 0x9E3779B97F4A7C15u) >> shift_);
    while (entries_[slot & mask_].record != nullptr && entries_[slot & mask_].record != r) ++slot;
    return entries_[slot & mask_];
  }

 private:
  std::vector<entry> entries_;
  std::size_t mask_;
  unsigned shift_ = 64 - static_cast<unsigned>(std::countr_zero(entries_.size()));
};

}  // namespace

std::vector<std::vector<bool>> shared_among(std::span<const std::vector<const void*>> versions) {
  std::size_t total = 0;
  for (const std::vector<const void*>& records : versions) total += records.size();

  // Versions are taken in order, so a record last seen in an earlier one is
  // held by two.
  record_table seen(total);
  for (std::size_t i = 0; i < versions.size(); ++i) {
    for (const void* r : versions[i]) {
      record_table::entry& e = seen.at(r);
      if (e.record == nullptr) {
        e = {r, i, false};
      } else if (e.last_holder != i) {
        e.last_holder = i;
        e.shared = true;
      }
    }
  }

  std::vector<std::vector<bool>> marks(versions.size());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    marks[i].reserve(versions[i].size());
    for (const void* r : versions[i]) marks[i].push_back(seen.at(r).shared);
  }
  return marks;
}

}  // namespace joinery::drawing::detail
