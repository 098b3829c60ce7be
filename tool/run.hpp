// joinery-draw as a whole: reads the command line, the keys or the script,
// runs it, and writes the pictures and the page. Every error is reported as
// one line "FILE:LINE:COLUMN: message" on standard error, with exit status
// 2; a complete run exits 0. Output into a pipe whose reader has gone is
// such an error (EPIPE), never a death by SIGPIPE.
#pragma once

namespace joinery::tool {

// The program; returns its exit status.
[[nodiscard]] int run(int argc, const char* const* argv);

}  // namespace joinery::tool
