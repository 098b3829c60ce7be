#include "shared_records.hpp"

#include <unordered_map>
#include <unordered_set>

namespace joinery::drawing::detail {

std::vector<std::vector<bool>> shared_among(std::span<const std::vector<const void*>> versions) {
  std::size_t total = 0;
  for (const std::vector<const void*>& records : versions) total += records.size();

  // The last version seen holding each record: versions are taken in order,
  // so a record last seen in an earlier one is held by two.
  std::unordered_map<const void*, std::size_t> last_holder;
  last_holder.reserve(total);
  std::unordered_set<const void*> shared;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    for (const void* r : versions[i]) {
      const auto [at, first] = last_holder.try_emplace(r, i);
      if (!first && at->second != i) {
        shared.insert(r);
        at->second = i;
      }
    }
  }

  std::vector<std::vector<bool>> marks(versions.size());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    marks[i].reserve(versions[i].size());
    for (const void* r : versions[i]) marks[i].push_back(shared.contains(r));
  }
  return marks;
}

}  // namespace joinery::drawing::detail
