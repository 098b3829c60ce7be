// What a run shows, statement by statement: the picture that each draw
// writes to its target, and, with a page, a figure for every set a
// statement makes and, with --trace, for the joins of each operation.
// Every output is opened before the first statement runs (open_outputs),
// so that a file that cannot be written stops the run before anything is
// written; each picture is put in place as soon as it is complete, and the
// page at the end.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interpreter.hpp"
#include "options.hpp"
#include "outputs.hpp"
#include "page.hpp"
#include "plan.hpp"
#include "progress.hpp"

namespace joinery::tool {

// The outputs of a plan, opened: the page's, and each picture's by its
// target's key.
struct opened_outputs {
  std::unique_ptr<output> page;
  std::map<std::string, std::unique_ptr<output>> pictures;
};

// Opens every target of `plan`, the page first; raises the first failure.
[[nodiscard]] opened_outputs open_outputs(const output_plan& plan, outputs& where);

// A page's trace draws at most this many nodes for one statement, in all
// its operations' joins; past that, joins are counted but not drawn, and the
// page says so.
inline constexpr std::size_t most_trace_nodes = 20'000;
// And at most this many joins of one operation.
inline constexpr std::size_t most_joins_shown = 100;

template <class Key>
class drawing_steps final : public steps<Key> {
 public:
  // The pictures go to `opened` as `plan` says, drawn in the style `s`,
  // and figures onto `page` when there is one; all of these must outlive
  // the steps.
  drawing_steps(const drawing::style& s, const std::string& script_file, const output_plan& plan,
                opened_outputs& opened, html_page* page, progress& report);

  void assigned(const statement<Key>& s, const std::vector<named_set<Key>>& results,
                const scheme_set<Key>& before) override;
  void traced(const statement<Key>& s, const std::string& what, const std::vector<join_call<Key>>& calls) override;
  void drawn(const statement<Key>& s, const scheme_set<Key>& t) override;

 private:
  [[nodiscard]] origin where(place at) const { return {script_file_, at}; }
  void heading(const statement<Key>& s);
  template <class Draw>
  void with_progress(const scheme_set<Key>& t, const std::string& name, Draw&& draw);

  drawing::style style_;
  std::string script_file_;
  const output_plan* plan_;
  opened_outputs* opened_;
  html_page* page_;
  progress* report_;
  const statement<Key>* headed_ = nullptr;
  std::size_t trace_nodes_ = 0;  // drawn in the joins of the statement headed
  bool trace_cut_ = false;
};

extern template class drawing_steps<std::int64_t>;
extern template class drawing_steps<std::string>;

}  // namespace joinery::tool
