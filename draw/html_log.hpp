/// \file
/// The header and the footer of an HTML page used as a log of pictures. A
/// file that cannot be opened, written or closed raises `Sys_error`, as
/// `output_file` reports it, a name holding a NUL byte included. Each call
/// opens and closes the file itself.
#pragma once

#include <string>

namespace joinery::drawing {

/// Creates or empties the file and writes the page's header.
void start_html_log(const std::string& file_name);

/// Appends the page's footer, creating the file if it is missing.
void stop_html_log(const std::string& file_name);

}  // namespace joinery::drawing
