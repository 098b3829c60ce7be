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

void write_scene(const std::string& file_name, const scene& composed) {
  output_file file(file_name, output_file::mode::truncate);
  file_sink sink(file);
  pictures::render_svg(sink, composed.size_mm, composed.view, composed.image);
  // A failure of the writer leaves the closing to the file's destructor.
  file.close();
}

}  // namespace joinery::drawing
