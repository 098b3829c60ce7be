// The label store that draw prints every label into before it writes.
#include "draw/detail/label_store.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace joinery::drawing::label_store_test {
namespace {

// The label store keeps labels in 64 KiB blocks, a label never straddling
// two. Each row adds labels of the given lengths, each of its own bytes, and
// reads every one back; the lengths put labels at, across and far past the
// block boundaries.
struct label_row {
  const char* name;
  std::vector<std::size_t> lengths;
};

TEST(LabelStore, GivesBackEveryLabel) {
  constexpr std::size_t block = 65536;
  std::vector<std::size_t> many(10'000, 20);  // 200,000 bytes: across three boundaries
  const label_row rows[] = {
      {"empty labels alone", {0, 0, 0}},
      {"empty labels between others", {0, 3, 0, 0, 5, 0}},
      {"one label filling a block, then more", {block, 1, 0, 2}},
      {"a label that just fits the rest of a block", {block - 10, 10, 7}},
      {"a label one byte too long for the rest", {block - 10, 11, 7}},
      {"an empty label right at the boundary", {block, 0, 4}},
      {"a label longer than a block, first", {block + 1, 5}},
      {"a label of three blocks and a byte, after others", {30, 3 * block + 1, 0, 40, block}},
      {"a long label that exactly fills its blocks", {2 * block, 9, 0}},
      {"many short labels", many},
  };
  for (const label_row& row : rows) {
    detail::label_store store;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < row.lengths.size(); ++i) {
      std::string label(row.lengths[i], static_cast<char>('a' + i % 26));
      // A mark at each end, so that a label read from a shifted start shows.
      if (!label.empty()) label.front() = label.back() = static_cast<char>('0' + i % 10);
      store.add(label);
      labels.push_back(std::move(label));
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
      ASSERT_EQ(store[i], labels[i]) << row.name << ", label " << i;
    }
  }
}

}  // namespace
}  // namespace joinery::drawing::label_store_test
