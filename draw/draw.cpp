#include "draw/draw.hpp"

#include <cstring>

#include "draw/file.hpp"
#include "picture/svg.hpp"

namespace joinery::drawing {
namespace {

// Hands the writer's text to the file; failures pass through as Sys_error.
// The writer hands on its text at the ends of elements, a little over 64000
// bytes at a time, and the system takes a write that ends partway into a page
// at a good deal more cost than one of whole pages. So every write here ends
// at a multiple of the page size in the file: the few bytes beyond the last
// whole page wait, and go out at the front of the next write, in the same
// call, or at the end of the document. So when a write fails partway, up to
// a page of bytes already handed on may not have reached the file; the
// failure is still reported and the file closed.
class file_sink final : public pictures::byte_sink {
 public:
  explicit file_sink(output_file& file) noexcept : file_(&file) {}

  void write(std::string_view bytes) override {
    const std::size_t total = waiting_ + bytes.size();
    if (total < page) {
      std::memcpy(tail_ + waiting_, bytes.data(), bytes.size());
      waiting_ = total;
      return;
    }
    const std::size_t whole = total / page * page;
    const std::size_t taken = whole - waiting_;
    file_->write({tail_, waiting_}, bytes.substr(0, taken));
    waiting_ = total - whole;
    std::memcpy(tail_, bytes.data() + taken, waiting_);
  }

  // Writes the bytes that still wait.
  void flush() {
    file_->write({tail_, waiting_});
    waiting_ = 0;
  }

 private:
  static constexpr std::size_t page = 4096;
  output_file* file_;
  std::size_t waiting_ = 0;
  char tail_[page];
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
  parts_->sink.flush();
  parts_->file.close();
}

}  // namespace detail

}  // namespace joinery::drawing
