#include "progress.hpp"

#include <unistd.h>

namespace joinery::tool {

progress::progress(int fd) : fd_(fd), active_(::isatty(fd) == 1) {}

progress::~progress() { clear(); }

void progress::show(std::string_view what, std::size_t done, std::size_t total) {
  put(std::string(what) + ": " + std::to_string(done) + " of " + std::to_string(total));
}

void progress::note(const std::string& text) {
  if (active_) put(text);
}

void progress::clear() {
  if (!shown_) return;
  shown_ = false;
  put("");
  shown_ = false;
}

// Back to the start of the line, the text, and the rest of the line
// erased. A report that cannot be written is dropped: it is no output of
// the run.
void progress::put(const std::string& text) {
  const std::string line = "\r" + text + "\x1b[K";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd_, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  shown_ = true;
}

}  // namespace joinery::tool
