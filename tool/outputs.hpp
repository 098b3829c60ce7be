// Where a run writes: each picture and the page goes to a target, a file
// named by the input or standard output, through an output that the run
// opens for it before any statement runs. A program decides what an output
// is: joinery-draw writes files whole, under a temporary name renamed into
// place, and standard output as it comes (files.hpp); a program that keeps
// its pictures in memory gives outputs of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <joinery/picture.hpp>

#include "error.hpp"

namespace joinery::tool {

// "-" names standard output.
inline constexpr const char* standard_output = "-";

// A file or standard output, and the place in the input that asked for it,
// where its errors are raised.
struct target {
  std::string name;
  origin asked_at;

  [[nodiscard]] bool is_standard_output() const { return name == standard_output; }
  // What messages call it: the name quoted as input is, or "standard output".
  [[nodiscard]] std::string shown_name() const { return is_standard_output() ? "standard output" : shown(name); }
  // The name under which two names of one file meet: made lexically normal,
  // so that "./a.svg" and "a.svg" are one.
  [[nodiscard]] std::string key() const { return same_file_key(name); }

  [[nodiscard]] static std::string same_file_key(const std::string& name) {
    return name == standard_output ? name : std::filesystem::path(name).lexically_normal().string();
  }
};

// The bytes of one document or page on their way to a target. Writing raises
// a tool_error at the target's place; commit() puts a complete document in
// place, and an output dropped uncommitted leaves nothing of itself.
class output : public pictures::byte_sink {
 public:
  virtual void commit() = 0;
};

class outputs {
 public:
  virtual ~outputs() = default;
  // Opens `t`, raising a tool_error at its place when it cannot be written.
  [[nodiscard]] virtual std::unique_ptr<output> open(const target& t) = 0;
};

}  // namespace joinery::tool
