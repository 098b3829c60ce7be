#include "draw.hpp"

#include <cstddef>
#include <ios>
#include <ostream>
#include <string_view>
#include <utility>

namespace joinery::drawing::detail {

svg_file::svg_file(std::string file_name) : name_(std::move(file_name)) { check_file_name(name_); }

output_file& svg_file::opened() {
  if (!file_) file_.emplace(name_, output_file::mode::truncate);
  return *file_;
}

void svg_file::write(std::string_view bytes) { opened().write(bytes); }

// The system takes a write that ends partway into a page at a good deal more
// cost than one of whole pages, so while the document goes on this sink
// takes whole pages only, and every write ends at a multiple of the page
// size in the file; the few bytes past the last whole page stay in the
// writer's buffer and go out at the front of the next write, or at the end
// of the document.
std::size_t svg_file::write_some(std::string_view bytes) {
  constexpr std::size_t page = 4096;
  const std::size_t whole = bytes.size() / page * page;
  opened().write(bytes.substr(0, whole));
  return whole;
}

void svg_file::close() { opened().close(); }

void flush(std::ostream& out) {
  out.flush();
  if (!out) throw std::ios_base::failure("cannot write to the output stream");
}

}  // namespace joinery::drawing::detail
