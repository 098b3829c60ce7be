// A stack that keeps its first entries inline and spills to the heap only
// beyond them. The traversals and the bottom-up rebuilds of the tree
// operations keep their paths here instead of on the call stack, so a
// degenerate tree cannot overflow it, while a balanced tree (height below
// 64 for any set that fits in memory) never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace joinery::detail {

template <class T, std::size_t Inline = 64>
class small_stack {
 public:
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  void push(T value) {
    if (size_ < Inline) {
      inline_[size_] = std::move(value);
    } else {
      spill_.push_back(std::move(value));
    }
    ++size_;
  }

  [[nodiscard]] T& top() noexcept { return size_ <= Inline ? inline_[size_ - 1] : spill_.back(); }

  T pop() {
    T value = std::move(top());
    if (size_ > Inline) {
      spill_.pop_back();
    } else {
      inline_[size_ - 1] = T{};
    }
    --size_;
    return value;
  }

 private:
  std::array<T, Inline> inline_{};
  std::vector<T> spill_;
  std::size_t size_ = 0;
};

}  // namespace joinery::detail
