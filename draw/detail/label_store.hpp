// Where a drawing keeps its labels: all of them are printed before the file
// is opened, and read back node by node as the layers are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace joinery::drawing::detail {

// The labels of a drawing, by the pre-order index of their nodes: a label
// costs its bytes and one offset.
//
// The bytes lie in blocks that never move, not in one buffer that doubles
// as it grows: a million labels would have that buffer copied a dozen times
// and twice their size in fresh memory touched. Offsets count through the
// blocks as though they lay end to end, and a label never straddles two: one
// that does not fit in what is left of a block starts the next, and that
// rest stays unused. So a label starts where the one before it ended, unless
// it ends in a later block than that, when it starts at the beginning of
// the block after the earlier end. A label longer than a block takes as many
// block places as it needs, in one allocation.
class label_store {
 public:
  void add(std::string_view label) {
    std::uint64_t begin = ends_.empty() ? 0 : ends_.back();
    if (label.size() > block_size - begin % block_size) begin = round_up(begin);
    const std::uint64_t end = begin + label.size();
    if (!label.empty()) {
      const std::uint64_t blocks = (end - 1) / block_size + 1;
      if (blocks > places_.size()) {
        // The label's first block is the next one to be made, or made.
        const std::uint64_t count = blocks - places_.size();
        // Left uninitialised, as make_unique_for_overwrite (which libc++ 14
        // lacks) would leave it.
        // Offsets count bytes held in memory, so they fit a size_t.
        owned_.push_back(std::unique_ptr<char[]>(new char[static_cast<std::size_t>(count * block_size)]));
        for (std::uint64_t j = 0; j < count; ++j) {
          places_.push_back(owned_.back().get() + static_cast<std::size_t>(j * block_size));
        }
      }
      std::memcpy(places_[static_cast<std::size_t>(begin / block_size)] + begin % block_size, label.data(),
                  label.size());
    }
    ends_.push_back(end);
  }
  [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
    const std::uint64_t end = ends_[i];
    std::uint64_t begin = i == 0 ? 0 : ends_[i - 1];
    if (begin == end) return {};
    if (begin / block_size != (end - 1) / block_size) begin = round_up(begin);
    return {places_[static_cast<std::size_t>(begin / block_size)] + begin % block_size,
            static_cast<std::size_t>(end - begin)};
  }
  void reserve(std::size_t labels) { ends_.reserve(labels); }

 private:
  static constexpr std::uint64_t block_size = std::uint64_t{1} << 16;
  [[nodiscard]] static std::uint64_t round_up(std::uint64_t offset) noexcept {
    return (offset + block_size - 1) / block_size * block_size;
  }

  std::vector<std::uint64_t> ends_;             // each label's end, as offsets run through the blocks
  std::vector<char*> places_;                   // where each block's bytes are
  std::vector<std::unique_ptr<char[]>> owned_;  // the allocations, of one block or more each
};

}  // namespace joinery::drawing::detail
