/// \file
/// Where a writer's text goes. A `byte_sink` takes the bytes it is handed, in
/// order; it may throw, and whatever it throws passes through the writer
/// unchanged to the writer's caller. Writers buffer on their side, so a sink
/// sees few, large calls.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace joinery::pictures {

/// The destination of a writer's bytes. The bytes handed over are only
/// valid during the call: a sink that keeps them copies them.
class byte_sink {
 public:
  /// Destroys the sink through its base.
  virtual ~byte_sink() = default;
  /// Takes all of `bytes`, or throws.
  virtual void write(std::string_view bytes) = 0;
  /// Takes a first part of `bytes`, as long as it likes, and returns its
  /// length; the rest stays in the writer's buffer, ahead of what comes next,
  /// and is handed over again with it. A writer hands text on this way while
  /// the document goes on, and with `write` at its end. A sink that takes
  /// some lengths more cheaply than others (a file, whole pages) keeps to
  /// those; the default takes everything, by `write`.
  virtual std::size_t write_some(std::string_view bytes) {
    write(bytes);
    return bytes.size();
  }

 protected:
  /// For the derived sinks.
  byte_sink() = default;
  /// Copied only as part of a derived sink, never sliced.
  byte_sink(const byte_sink&) = default;
  /// Assigned only as part of a derived sink, never sliced.
  byte_sink& operator=(const byte_sink&) = default;
};

/// Appends to a string the caller owns.
class string_sink final : public byte_sink {
 public:
  /// A sink onto `out`, which must outlive it.
  explicit string_sink(std::string& out) noexcept : out_(&out) {}
  /// Appends `bytes` to the string, with what `std::string::append` may throw.
  void write(std::string_view bytes) override { out_->append(bytes); }

 private:
  std::string* out_;
};

/// Writes to a stream the caller owns, and never flushes it.
class ostream_sink final : public byte_sink {
 public:
  /// A sink onto `out`, which must outlive it.
  explicit ostream_sink(std::ostream& out) noexcept : out_(&out) {}
  /// Writes `bytes` to the stream; throws `std::ios_base::failure` when the
  /// stream is in a failed state after the write (whatever the stream's own
  /// exception mask), and passes on what the stream throws.
  void write(std::string_view bytes) override;

 private:
  std::ostream* out_;
};

}  // namespace joinery::pictures
