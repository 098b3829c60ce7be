// The program's failure reporting: a failure that escapes the run is
// described on one line of standard error and ends the process with
// status 2; a complete run ends with status 0. Output to a pipe whose
// reader has gone is such a failure too, never a death by SIGPIPE.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace joinery::demo {

// Runs `run`; returns the exit status. Every output stream is flushed
// before a report is written.
[[nodiscard]] int run_reporting(const std::function<void()>& run);

// The description written for an exception that is not one of ours.
[[nodiscard]] std::string describe_foreign(const std::exception& e);

}  // namespace joinery::demo
