// Where a writer's text goes. A byte_sink takes the bytes it is handed, in
// order; it may throw, and whatever it throws passes through the writer
// unchanged to the writer's caller. Writers buffer on their side, so a sink
// sees few, large calls.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace joinery::pictures {

class byte_sink {
 public:
  virtual ~byte_sink() = default;
  // Takes all of `bytes`.
  virtual void write(std::string_view bytes) = 0;
  // Takes a first part of `bytes`, as long as it likes, and returns its
  // length; the rest stays in the writer's buffer, ahead of what comes next,
  // and is handed over again with it. A writer hands text on this way while
  // the document goes on, and with `write` at its end. A sink that takes
  // some lengths more cheaply than others (a file, whole pages) keeps to
  // those; the default takes everything.
  virtual std::size_t write_some(std::string_view bytes) {
    write(bytes);
    return bytes.size();
  }

 protected:
  byte_sink() = default;
  byte_sink(const byte_sink&) = default;
  byte_sink& operator=(const byte_sink&) = default;
};

// Appends to a string the caller owns.
class string_sink final : public byte_sink {
 public:
  explicit string_sink(std::string& out) noexcept : out_(&out) {}
  void write(std::string_view bytes) override { out_->append(bytes); }

 private:
  std::string* out_;
};

// Writes to a stream the caller owns; throws std::ios_base::failure when the
// stream is in a failed state after a write.
class ostream_sink final : public byte_sink {
 public:
  explicit ostream_sink(std::ostream& out) noexcept : out_(&out) {}
  void write(std::string_view bytes) override;

 private:
  std::ostream* out_;
};

}  // namespace joinery::pictures
