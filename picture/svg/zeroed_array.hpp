// A fixed array of zeroed elements, for tables whose lookups land anywhere
// in them: a large one is asked for in huge pages where the system offers
// them, since with small pages nearly every lookup in a table of millions
// would also miss the TLB. T must be trivially copyable with all-zero bytes
// as its empty value.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace joinery::pictures::detail {

// `bytes` zeroed bytes, or std::bad_alloc; released with release_zeroed.
[[nodiscard]] void* allocate_zeroed(std::size_t bytes);
void release_zeroed(void* block) noexcept;

template <class T>
class zeroed_array {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit zeroed_array(std::size_t n) : data_(static_cast<T*>(allocate_zeroed(n * sizeof(T)))), size_(n) {}
  zeroed_array(const zeroed_array&) = delete;
  zeroed_array& operator=(const zeroed_array&) = delete;
  ~zeroed_array() { release_zeroed(data_); }

  void swap(zeroed_array& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }

 private:
  T* data_;
  std::size_t size_;
};

}  // namespace joinery::pictures::detail
