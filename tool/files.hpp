// The files and standard streams of joinery-draw as a process.
//
// A file is written in full under a temporary name in the directory of the
// file it replaces, and renamed over it once complete, so that a run that
// fails leaves no half-written file (and an earlier file of that name as it
// was). The temporary is made when the output is opened, before any
// statement runs, so that a file that cannot be written is found then; it
// takes the permissions of the file it replaces, or those of any new file
// (0666 less the umask). A symbolic link stays as it is, and the file it
// leads to is the one replaced (or made). A target that exists and is no
// regular file (/dev/null, a FIFO) is written directly. Standard output is
// written as the document comes.
//
// Every failure is raised at the place in the input that asked for the
// output: "cannot write 'FILE': <the system's message>".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "error.hpp"
#include "outputs.hpp"

namespace joinery::tool {

// Opens files and standard output as above.
class process_outputs final : public outputs {
 public:
  [[nodiscard]] std::unique_ptr<output> open(const target& t) override;
};

// Writes all of `bytes` onto standard output; raises at `asked_at`.
void write_stdout(std::string_view bytes, const origin& asked_at);

// The whole content of a file ("-": standard input); raises at `asked_at`.
[[nodiscard]] std::string read_input(const std::string& file, const origin& asked_at);

}  // namespace joinery::tool
