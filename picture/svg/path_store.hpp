// Compact copies of the paths a document has defined, by identifier, so that
// a layer may be dropped once it is written and a path met later is still
// matched by value.
//
// Each path has a record of three words: a head with its shape and the
// lower half of its hash (which the table needs when it grows), and two
// words more. The two shapes a drawing makes by the million are kept as four
// numbers alone: a circle as its start, the x of its far side and its
// radius, an edge as its two ends. A drawing's numbers are whole multiples
// of a quarter (its positions are integers, its radius 3.75), so when all
// four are, and the multiples fit in 32 bits, they are kept as those four
// multiples in the two words: at a million nodes the records are the
// table's bulk, and this makes each three words rather than five. Any other
// path, a circle or an edge whose numbers do not fit so included, is
// written to an arena and its record points there: one word with the counts
// of segments and of stored numbers, the numbers, then one tag byte per
// segment. A tag holds the kind and the arc flags, and says when an arc's
// angle is +0 or its ry is the same double as its rx, which are then not
// stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../path.hpp"

namespace joinery::pictures::detail {

class path_store {
 public:
  // Room for the records of `paths` paths in all; it may throw.
  void reserve(std::size_t paths);
  // Keeps a copy of `p` as the next identifier's, 1 for the first. A failed
  // allocation leaves the store as it was.
  void add(const path& p, std::uint32_t low_hash);
  // Whether `p` equals the path of `id`, numbers compared as numbers (so -0
  // equals 0 and a NaN equals nothing), whatever the form it is kept in.
  [[nodiscard]] bool same(const path& p, std::uint32_t id) const noexcept;
  // The lower half of the hash of the path of `id`.
  [[nodiscard]] std::uint32_t low_hash(std::uint32_t id) const noexcept {
    return static_cast<std::uint32_t>(record_of(id).head >> 32);
  }

 private:
  struct record {
    std::uint64_t head;  // the shape, and the lower half of the hash above bit 32
    std::uint64_t n[2];  // a circle's or an edge's quarters, two to a word; for others n[0] is the arena copy
  };
  static constexpr std::size_t record_chunk = 4096;
  static constexpr std::size_t arena_chunk_words = std::size_t{1} << 16;

  [[nodiscard]] const record& record_of(std::uint32_t id) const noexcept {
    const std::size_t i = id - 1;
    return records_[i / record_chunk][i % record_chunk];
  }
  record& next_record();
  std::uint64_t* reserve_words(std::size_t n);
  const std::uint64_t* copy(const path& p);

  std::size_t count_ = 0;
  std::vector<std::unique_ptr<record[]>> records_;  // by identifier - 1, in chunks that are never moved
  std::vector<std::unique_ptr<std::uint64_t[]>> arena_;
  std::size_t arena_used_ = 0;
};

}  // namespace joinery::pictures::detail
