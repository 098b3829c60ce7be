// Progress of long work (10^5 nodes or more) on standard error, as one
// line rewritten in place, when standard error is a terminal; silent
// otherwise, so that logs and pipes see only errors.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace joinery::tool {

class progress {
 public:
  // Work of fewer items than this is quick enough to need no report.
  static constexpr std::size_t threshold = 100'000;

  // Reports on the descriptor `fd` when it is a terminal.
  explicit progress(int fd = 2);
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;
  ~progress();

  [[nodiscard]] bool active() const noexcept { return active_; }

  // "what: done of total", for `total` of at least `threshold`; cheap to
  // call for every item, as it writes only every 2^16 items.
  void step(std::string_view what, std::size_t done, std::size_t total) {
    if (active_ && total >= threshold && (done & 0xFFFF) == 0) show(what, done, total);
  }
  // A line of its own, such as "drawing a: 1000000 nodes".
  void note(const std::string& text);
  // Erases the line.
  void clear();

 private:
  void show(std::string_view what, std::size_t done, std::size_t total);
  void put(const std::string& text);

  int fd_;
  bool active_;
  bool shown_ = false;
};

}  // namespace joinery::tool
