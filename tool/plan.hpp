// What a run writes, found from the command line and the script before any
// statement runs: the page, and the target of every picture. A second
// picture for standard output or for a file that another picture or the
// page already takes is refused there, at the draw that would write it, so
// that a script with such a conflict writes nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options.hpp"
#include "outputs.hpp"
#include "script.hpp"

namespace joinery::tool {

struct output_plan {
  std::optional<target> page;  // --html FILE
  // Where a draw without FILE goes: -o FILE, else standard output; nowhere
  // but onto the page with --html and no -o.
  std::optional<target> main;
  // Every picture's target, each once, in the order of the draws.
  std::vector<target> pictures;
};

// The plan of the script `s` run under `o`; raises the first conflict.
template <class Key>
[[nodiscard]] output_plan plan_outputs(const script<Key>& s, const options& o);

// Where the draw statement `s` of the script named `script_file` writes its
// picture under `plan`, or nothing when it goes onto the page alone.
template <class Key>
[[nodiscard]] std::optional<target> target_of(const output_plan& plan, const statement<Key>& s,
                                              const std::string& script_file) {
  if (s.file) return target{*s.file, {script_file, s.file_at}};
  return plan.main;
}

extern template output_plan plan_outputs(const script<std::int64_t>&, const options&);
extern template output_plan plan_outputs(const script<std::string>&, const options&);

}  // namespace joinery::tool
