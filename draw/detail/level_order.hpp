// The records of a tree read once each, level by level, with the records
// some way ahead asked for early.
//
// The records lie scattered in memory, so reading them is what costs: a walk
// in pre-order waits for each record in turn, since the next one to read is
// known only once the last has arrived. A queue in level order already names
// the records some way ahead, so they can be asked for before they are
// needed. The visit copies each record's height (or counts it) and key and
// notes where its children stand in the queue, which is all a later walk in
// any order needs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "../../tree/node.hpp"

namespace joinery::drawing::detail {

// Whether a record keeps its subtree's height (an AVL record does); the
// records of other schemes have theirs counted by the drawing.
template <class Record>
concept keeps_height = requires(const Record& r) {
  r.height;
};

template <class Key>
class level_order_notes {
 public:
  // Where the children of a record stand in level order: the first one at
  // `first`, the second (when both are there) right after it.
  struct children {
    std::size_t first;
    bool left;
    bool right;
  };

  // Reads every record of the non-empty tree `t`. A record that keeps no
  // height (one of a scheme other than AVL) has its height counted from its
  // children's, once all are read.
  template <class Compare, class Storage, class Balance>
  explicit level_order_notes(const tree<Key, Compare, Storage, Balance>& t) {
    using record = typename tree<Key, Compare, Storage, Balance>::record;
    constexpr std::size_t ahead = 16;
    // Entry i names the i-th record in level order until that record is
    // visited, and then where its children are. A record is visited once
    // every record before it has been, so its entry is no longer needed as
    // a name by then.
    entries_.push_back(reinterpret_cast<std::uintptr_t>(t.get()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (i + ahead < entries_.size()) {
        joinery::detail::prefetch_record(reinterpret_cast<const record*>(entries_[i + ahead]));
      }
      const record* r = reinterpret_cast<const record*>(entries_[i]);
      if constexpr (keeps_height<record>) {
        infos_.emplace_back(r->height, r->key);
      } else {
        infos_.emplace_back(1, r->key);
      }
      std::uintptr_t entry = static_cast<std::uintptr_t>(entries_.size()) << flag_bits;
      if (r->left) {
        entry |= has_left;
        entries_.push_back(reinterpret_cast<std::uintptr_t>(r->left.get()));
      }
      if (r->right) {
        entry |= has_right;
        entries_.push_back(reinterpret_cast<std::uintptr_t>(r->right.get()));
      }
      entries_[i] = entry;
    }
    if constexpr (!keeps_height<record>) {
      // Children stand after their parents in level order.
      for (std::size_t i = infos_.size(); i-- > 0;) {
        const children c = children_of(i);
        std::ptrdiff_t below = 0;
        if (c.left || c.right) below = infos_[c.first].first;
        if (c.left && c.right) below = std::max(below, infos_[c.first + 1].first);
        infos_[i].first = below + 1;
      }
    }
  }

  // The number of records, the root's index being 0.
  [[nodiscard]] std::size_t size() const noexcept { return infos_.size(); }

  // The height and key of the i-th record, to be moved from once.
  [[nodiscard]] std::pair<std::ptrdiff_t, Key>& info(std::size_t i) noexcept { return infos_[i]; }

  [[nodiscard]] children children_of(std::size_t i) const noexcept {
    const std::uintptr_t entry = entries_[i];
    return {static_cast<std::size_t>(entry >> flag_bits), (entry & has_left) != 0, (entry & has_right) != 0};
  }

 private:
  static constexpr std::uintptr_t has_left = 1;
  static constexpr std::uintptr_t has_right = 2;
  static constexpr unsigned flag_bits = 2;

  std::vector<std::uintptr_t> entries_;
  std::vector<std::pair<std::ptrdiff_t, Key>> infos_;  // the heights and keys, in level order
};

}  // namespace joinery::drawing::detail
