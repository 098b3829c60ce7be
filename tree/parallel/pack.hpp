// Packing by flags with the blocks forked: the items whose flag is set, in
// their order, and the others. Each block of `fork_grain` items counts its
// set flags first, so that where each block's items go is known before any
// is moved.
#pragma once

#include <cstddef>

#include "../engines/build.hpp"
#include "fork.hpp"

namespace joinery::detail {

class packing {
 public:
  // Counts the set flags of flags[0, n) (each 0 or 1), block by block.
  packing(const unsigned char* flags, std::size_t n)
      : flags_(flags), n_(n), blocks_((n + fork_grain - 1) / fork_grain), starts_(blocks_ + 1) {
    std::size_t* const start = starts_.get();
    auto count = [&](std::size_t b) {
      std::size_t set = 0;
      for (std::size_t i = b * fork_grain; i < end_of(b); ++i) set += flags_[i];
      start[b + 1] = set;
    };
    for_each_index(0, blocks_, count, fork_budget::for_keys(blocks_));
    start[0] = 0;
    for (std::size_t b = 0; b < blocks_; ++b) start[b + 1] += start[b];
  }

  // How many flags are set.
  [[nodiscard]] std::size_t kept() const noexcept { return starts_.get()[blocks_]; }

  // items[i] to `kept`, in order, for every set flag, and to `others` (when
  // not null) for every other.
  template <class T>
  void pack(const T* items, T* kept, T* others) const {
    const std::size_t* const start = starts_.get();
    auto move_block = [&](std::size_t b) {
      std::size_t to_kept = start[b];
      std::size_t to_others = b * fork_grain - to_kept;
      for (std::size_t i = b * fork_grain; i < end_of(b); ++i) {
        if (flags_[i] != 0) {
          kept[to_kept++] = items[i];
        } else if (others != nullptr) {
          others[to_others++] = items[i];
        }
      }
    };
    for_each_index(0, blocks_, move_block, fork_budget::for_keys(blocks_));
  }

 private:
  [[nodiscard]] std::size_t end_of(std::size_t b) const noexcept {
    return (b + 1) * fork_grain < n_ ? (b + 1) * fork_grain : n_;
  }

  const unsigned char* flags_;
  std::size_t n_;
  std::size_t blocks_;
  scratch<std::size_t> starts_;
};

}  // namespace joinery::detail
