/// \file
/// The header and the footer of an HTML page used as a log of pictures. A
/// file that cannot be opened, written or closed raises `Sys_error`, as
/// `output_file` reports it, a name holding a NUL byte included. Each call
/// opens and closes the file itself; a page written elsewhere (onto a sink)
/// takes the same texts, `html_log_header` and `html_log_footer`.
#pragma once

#include <string>
#include <string_view>

namespace joinery::drawing {

/// The page's header, which `start_html_log` writes.
inline constexpr std::string_view html_log_header =
    "<!DOCTYPE html>\n  <html>\n  <head><style> .img { text-align:center; }</style></head><body>\n";
/// The page's footer, which `stop_html_log` writes.
inline constexpr std::string_view html_log_footer = "</body></html>\n";

/// Creates or empties the file and writes the page's header.
void start_html_log(const std::string& file_name);

/// Appends the page's footer, creating the file if it is missing.
void stop_html_log(const std::string& file_name);

}  // namespace joinery::drawing
