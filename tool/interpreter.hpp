// Runs a script: each statement in turn, on a table of named sets, under
// one balancing scheme. Sets are values: a statement that sets a name
// leaves every set it read as it was, and shares their records. What each
// statement made is handed to a `steps`, which draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "progress.hpp"
#include "script.hpp"
#include "sets.hpp"

namespace joinery::tool {

template <class Key>
struct named_set {
  std::string name;
  scheme_set<Key> set;
};

// What a run shows, statement by statement.
template <class Key>
class steps {
 public:
  virtual ~steps() = default;
  // A statement set `results`, in the order it names them; `before` is the
  // set it changed (the first it read), or empty.
  virtual void assigned(const statement<Key>& s, const std::vector<named_set<Key>>& results,
                        const scheme_set<Key>& before) = 0;
  // One traced operation of `s` (with --trace): the joins it made, in
  // order. `what` names it, as "union a b" or "add 4 to a".
  virtual void traced(const statement<Key>& s, const std::string& what, const std::vector<join_call<Key>>& calls) = 0;
  // draw NAME [FILE].
  virtual void drawn(const statement<Key>& s, const scheme_set<Key>& t) = 0;
};

template <class Key>
class interpreter {
 public:
  // Sets under the scheme of `operations`, which must outlive the
  // interpreter.
  interpreter(const scheme_operations<Key>& operations, bool trace, progress& report)
      : operations_(&operations), trace_(trace), report_(&report) {}

  // Runs every statement; a failure of an operation is raised at its
  // statement.
  void run(const script<Key>& s, steps<Key>& out);
  // Runs the statement `i` of `s` alone, as `run` runs it.
  void run_statement(const script<Key>& s, std::size_t i, steps<Key>& out);

  [[nodiscard]] const std::map<std::string, scheme_set<Key>>& sets() const noexcept { return sets_; }
  [[nodiscard]] const scheme_operations<Key>& operations() const noexcept { return *operations_; }

 private:
  void execute(const statement<Key>& s, steps<Key>& out);
  [[nodiscard]] scheme_set<Key> traced_or_plain(const statement<Key>& s, steps<Key>& out);

  const scheme_operations<Key>* operations_;
  bool trace_;
  progress* report_;
  std::map<std::string, scheme_set<Key>> sets_;
};

extern template class interpreter<std::int64_t>;
extern template class interpreter<std::string>;

}  // namespace joinery::tool
