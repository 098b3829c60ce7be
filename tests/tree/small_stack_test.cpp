// The path stack of the tree operations: entries come back last in, first
// out, across the move from its inline slots to the heap and after it; the
// entries still held when it dies are destroyed (a leak or a double
// destruction shows under the sanitizers).
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "tree/detail/small_stack.hpp"

namespace joinery::small_stack_test {
namespace {

struct depth_row {
  std::size_t pushed;  // entries pushed
  std::size_t popped;  // of which popped again before the stack dies
};

class SmallStack : public ::testing::TestWithParam<depth_row> {};

TEST_P(SmallStack, GivesEntriesBackInReverseOrderAtAnyDepth) {
  const depth_row row = GetParam();
  // An owning entry type: moving or destroying it wrongly shows as a wrong
  // value, a leak or a double free.
  detail::small_stack<std::unique_ptr<std::string>, 4> stack;
  for (std::size_t i = 0; i < row.pushed; ++i) {
    stack.push(std::make_unique<std::string>(std::to_string(i)));
    ASSERT_EQ(*stack.top(), std::to_string(i));
  }
  EXPECT_EQ(stack.size(), row.pushed);
  for (std::size_t i = row.pushed; i-- > row.pushed - row.popped;) {
    ASSERT_FALSE(stack.empty());
    EXPECT_EQ(*stack.pop(), std::to_string(i));
  }
  EXPECT_EQ(stack.size(), row.pushed - row.popped);
  EXPECT_EQ(stack.empty(), row.pushed == row.popped);
}

INSTANTIATE_TEST_SUITE_P(Rows, SmallStack,
                         ::testing::Values(depth_row{0, 0},        // never used
                                           depth_row{3, 3},        // inline only
                                           depth_row{4, 4},        // inline slots exactly full
                                           depth_row{5, 5},        // one past them: moved to the heap
                                           depth_row{5, 2},        // dies on the heap holding entries
                                           depth_row{3, 1},        // dies inline holding entries
                                           depth_row{1000, 1000},  // grown many times
                                           depth_row{1000, 10}));

TEST(SmallStack, PushesAgainAfterPoppingBelowTheInlineSlots) {
  detail::small_stack<std::unique_ptr<int>, 2> stack;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 10; ++i) stack.push(std::make_unique<int>(round * 100 + i));
    for (int i = 9; i >= 0; --i) EXPECT_EQ(*stack.pop(), round * 100 + i);
    EXPECT_TRUE(stack.empty());
  }
}

}  // namespace
}  // namespace joinery::small_stack_test
