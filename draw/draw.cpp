#include "draw.hpp"

#include <cstddef>
#include <string_view>

#include "../picture/svg.hpp"
#include "file.hpp"

namespace joinery::drawing {
namespace {

// Hands the writer's text to the file; failures pass through as Sys_error.
// The system takes a write that ends partway into a page at a good deal more
// cost than one of whole pages, so while the document goes on this sink
// takes whole pages only, and every write ends at a multiple of the page
// size in the file; the few bytes past the last whole page stay in the
// writer's buffer and go out at the front of the next write, or at the end
// of the document.
class file_sink final : public pictures::byte_sink {
 public:
  explicit file_sink(output_file& file) noexcept : file_(&file) {}

  void write(std::string_view bytes) override { file_->write(bytes); }

  std::size_t write_some(std::string_view bytes) override {
    const std::size_t whole = bytes.size() / page * page;
    file_->write(bytes.substr(0, whole));
    return whole;
  }

 private:
  static constexpr std::size_t page = 4096;
  output_file* file_;
};

}  // namespace

namespace detail {

struct layered_file::parts {
  parts(const std::string& file_name, const framing& f, std::size_t paths)
      : file(file_name, output_file::mode::truncate), sink(file), writer(sink, f.size_mm, f.view, paths) {}
  output_file file;
  file_sink sink;
  pictures::svg_layer_writer writer;
};

layered_file::layered_file(const std::string& file_name, const framing& f, std::size_t paths)
    : parts_(std::make_unique<parts>(file_name, f, paths)) {}

// A failure of the writer leaves the closing to the file's destructor.
layered_file::~layered_file() = default;

void layered_file::add(const pictures::picture& layer) { parts_->writer.add(layer); }

void layered_file::finish() {
  parts_->writer.finish();
  parts_->file.close();
}

}  // namespace detail

}  // namespace joinery::drawing
