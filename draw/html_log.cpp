#include "html_log.hpp"

#include "file.hpp"

namespace joinery::drawing {

void start_html_log(const std::string& file_name) {
  output_file file(file_name, output_file::mode::truncate);
  file.write(html_log_header);
  file.close();
}

void stop_html_log(const std::string& file_name) {
  output_file file(file_name, output_file::mode::append);
  file.write(html_log_footer);
  file.close();
}

}  // namespace joinery::drawing
