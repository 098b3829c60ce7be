/*
 * Writes the two ends of an HTML log page; the header truncates and the footer appends, so
 * whatever was logged between the calls survives.
 */
#include "html_log.hpp"

#include "file.hpp"

namespace joinery::drawing {

void start_html_log(const std::string& file_name) {
  output_file file(file_name, output_file::mode::truncate);
  file.write("<!DOCTYPE html>\n  <html>\n  <head><style> .img { text-align:center; }</style></head><body>\n");
  file.close();
}

void stop_html_log(const std::string& file_name) {
  output_file file(file_name, output_file::mode::append);
  file.write("</body></html>\n");
  file.close();
}

}  // namespace joinery::drawing
