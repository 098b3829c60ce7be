// Which records of several versions of a tree are held by more than one of
// them: the records an update shared rather than copied.
//
// Records are compared by identity, never by key. Each version is walked in
// pre-order, the order in which its shadow stores its nodes, with a stack of
// its own, so a version of any shape is read without recursion. A record
// held twice within one version (a tree made with `node` out of one subtree
// twice) is not thereby shared: only another version's holding it counts.
// Time is linear in the number of nodes, through a hash table of records.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace joinery::drawing::detail {

// For each version given by its records in pre-order, whether each of them
// is held by some other version too.
[[nodiscard]] std::vector<std::vector<bool>> shared_among(std::span<const std::vector<const void*>> versions);

// The same for trees: by the pre-order index of each version's nodes.
template <class Tree>
[[nodiscard]] std::vector<std::vector<bool>> shared_records(std::span<const Tree> versions) {
  using record = typename Tree::record;
  std::vector<std::vector<const void*>> records(versions.size());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    std::vector<const void*>& seen = records[i];
    seen.reserve(versions[i].size());
    std::vector<const record*> pending;
    if (versions[i]) pending.push_back(versions[i].get());
    while (!pending.empty()) {
      const record* r = pending.back();
      pending.pop_back();
      seen.push_back(r);
      if (r->right) pending.push_back(r->right.get());
      if (r->left) pending.push_back(r->left.get());
    }
  }
  return shared_among(records);
}

}  // namespace joinery::drawing::detail
