// The SVG writer's own pending text: the one buffer between the text it makes
// and its sink. Text is appended; at a checkpoint, once more than `limit`
// bytes are pending, the buffer offers them to the sink, which takes what it
// likes (write_some), and what it leaves moves to the front; at the end it
// hands all of it over (write). What a sink leaves counts toward the limit, so
// while sinks leave less than the limit the buffer holds at most the limit and
// one element, and grows only for an element longer than the headroom.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "../number.hpp"
#include "../sink.hpp"

namespace joinery::pictures::detail {

class pending_text {
 public:
  pending_text(byte_sink& sink, std::size_t limit)
      : sink_(&sink), limit_(limit), capacity_(limit + headroom), data_(new char[capacity_]) {}

  void append(std::string_view s) {
    reserve(s.size());
    put(s);
  }
  // Appends the first n of the number_text_capacity bytes at `text`.
  void append_number_text(const char* text, std::size_t n) {
    reserve(number_text_capacity);
    put_number_text(text, n);
  }
  void append_integer(long long v) {
    reserve(number_text_capacity);
    size_ = static_cast<std::size_t>(format_d(data_.get() + size_, v) - data_.get());
  }

  // Room for n more bytes, for the unchecked puts below: appending is then a
  // plain copy, which matters at some twenty pieces per node.
  void reserve(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
  }
  void put(std::string_view s) noexcept {
    std::memcpy(data_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  // All number_text_capacity bytes are copied, which a constant length
  // makes two plain moves, and the first n are kept.
  void put_number_text(const char* text, std::size_t n) noexcept {
    std::memcpy(data_.get() + size_, text, number_text_capacity);
    size_ += n;
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  // The pending text from `from` on, for a writer that keeps what it wrote.
  [[nodiscard]] std::string_view since(std::size_t from) const noexcept { return {data_.get() + from, size_ - from}; }

  // A point after which text may be handed on.
  void checkpoint() {
    if (size_ > limit_) hand_on();
  }
  // Hands all of the text to the sink.
  void finish() {
    sink_->write({data_.get(), size_});
    size_ = 0;
  }

 private:
  // Room for one ordinary element past the limit, so that the buffer does
  // not grow in the steady state.
  static constexpr std::size_t headroom = 4096;

  [[gnu::noinline]] void hand_on() {
    const std::size_t taken = std::min(sink_->write_some({data_.get(), size_}), size_);
    if (taken == 0) return;
    std::memmove(data_.get(), data_.get() + taken, size_ - taken);
    size_ -= taken;
  }

  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t capacity = std::max(2 * capacity_, size_ + n);
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  byte_sink* sink_;
  std::size_t limit_;
  std::size_t capacity_;
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

}  // namespace joinery::pictures::detail
