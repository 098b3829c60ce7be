#include "draw/draw.hpp"

#include "draw/file.hpp"
#include "picture/svg.hpp"

namespace joinery::drawing {
namespace {

// Hands the writer's text to the file; failures pass through as Sys_error.
class file_sink final : public pictures::byte_sink {
 public:
  explicit file_sink(output_file& file) noexcept : file_(&file) {}
  void write(std::string_view bytes) override { file_->write(bytes); }

 private:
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
