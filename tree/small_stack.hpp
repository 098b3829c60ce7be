// A stack that keeps its first entries inline and spills to the heap only
// beyond them. The traversals and the bottom-up rebuilds of the tree
// operations keep their paths here instead of on the call stack, so a
// degenerate tree cannot overflow it, while a balanced tree (height below
// 64 for any set that fits in memory) never allocates.
//
// The inline entries are raw storage, constructed by `push` and destroyed by
// `pop`: a stack is made for every split and join, and zeroing its whole
// inline array each time would cost more than the work it holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace joinery::detail {

template <class T, std::size_t Inline = 64>
class small_stack {
 public:
  small_stack() noexcept {}
  small_stack(const small_stack&) = delete;
  small_stack& operator=(const small_stack&) = delete;
  ~small_stack() { std::destroy_n(slot(0), std::min(size_, Inline)); }

  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  void push(T value) {
    if (size_ < Inline) {
      ::new (static_cast<void*>(slot(size_))) T(std::move(value));
    } else {
      spill_.push_back(std::move(value));
    }
    ++size_;
  }

  [[nodiscard]] T& top() noexcept { return size_ <= Inline ? *slot(size_ - 1) : spill_.back(); }

  T pop() {
    T value = std::move(top());
    if (size_ > Inline) {
      spill_.pop_back();
    } else {
      std::destroy_at(slot(size_ - 1));
    }
    --size_;
    return value;
  }

 private:
  T* slot(std::size_t i) noexcept { return std::launder(reinterpret_cast<T*>(storage_ + i * sizeof(T))); }

  alignas(T) std::byte storage_[Inline * sizeof(T)];
  std::vector<T> spill_;
  std::size_t size_ = 0;
};

}  // namespace joinery::detail
