// A stack that keeps its first entries inline and moves to the heap only
// beyond them. The traversals and the bottom-up rebuilds of the tree
// operations keep their paths here instead of on the call stack, so a
// degenerate tree cannot overflow it, while a balanced tree (height below
// 64 for any set that fits in memory) never allocates.
//
// The entries live in one run of slots, inline at first, between `base_`
// and `top_`; a push onto a full run moves it to a heap run twice as long.
// A push or a pop is then one comparison and one pointer step: a stack is
// made for every split and join, and its cost is part of every update.
// Inline slots are raw storage, constructed by `push` and destroyed by `pop`,
// so making a stack writes nothing but its three pointers.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace joinery::detail {

template <class T, std::size_t Inline = 64>
class small_stack {
  static_assert(std::is_nothrow_move_constructible_v<T>, "entries are moved when the stack grows");

 public:
  small_stack() noexcept : base_(inline_slots()), top_(base_), end_(base_ + Inline) {}
  small_stack(const small_stack&) = delete;
  small_stack& operator=(const small_stack&) = delete;
  ~small_stack() {
    destroy(base_, top_);
    if (base_ != inline_slots()) deallocate(base_);
  }

  [[nodiscard]] bool empty() const noexcept { return top_ == base_; }
  [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(top_ - base_); }

  void push(T value) {
    if (top_ == end_) grow();
    ::new (static_cast<void*>(top_)) T(std::move(value));
    ++top_;
  }

  [[nodiscard]] T& top() noexcept { return top_[-1]; }
  [[nodiscard]] const T& top() const noexcept { return top_[-1]; }
  // The entry `i` places above the bottom one.
  [[nodiscard]] T& operator[](std::size_t i) noexcept { return base_[i]; }

  T pop() noexcept {
    --top_;
    T value = std::move(*top_);
    top_->~T();
    return value;
  }

 private:
  T* inline_slots() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }
  [[nodiscard]] std::size_t capacity() const noexcept { return static_cast<std::size_t>(end_ - base_); }

  static T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
  }
  static void deallocate(T* p) noexcept { ::operator delete (static_cast<void*>(p), std::align_val_t{alignof(T)}); }
  static void destroy(T* first, T* last) noexcept {
    for (; first != last; ++first) first->~T();
  }

  // Moves the entries to a heap run of twice the length.
  void grow() {
    const std::size_t count = size();
    const std::size_t longer = 2 * capacity();
    T* const fresh = allocate(longer);
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(fresh + i)) T(std::move(base_[i]));
    destroy(base_, top_);
    if (base_ != inline_slots()) deallocate(base_);
    base_ = fresh;
    top_ = fresh + count;
    end_ = fresh + longer;
  }

  alignas(T) std::byte storage_[Inline * sizeof(T)];
  T* base_;
  T* top_;
  T* end_;
};

}  // namespace joinery::detail
