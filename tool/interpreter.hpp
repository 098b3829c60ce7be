// Runs a script: each statement in turn, on a table of named sets. Sets
// are values: a statement that sets a name leaves every set it read as it
// was, and shares their records. What each statement made is handed to a
// `steps`, which draws it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <joinery/tree.hpp>

#include "progress.hpp"
#include "script.hpp"
#include "trace.hpp"

namespace joinery::tool {

template <class Key>
struct named_set {
  std::string name;
  tree<Key> set;
};

// What a run shows, statement by statement.
template <class Key>
class steps {
 public:
  virtual ~steps() = default;
  // A statement set `results`, in the order it names them; `before` is the
  // set it changed (the first it read), or empty.
  virtual void assigned(const statement<Key>& s, const std::vector<named_set<Key>>& results,
                        const tree<Key>& before) = 0;
  // One traced operation of `s` (with --trace): the joins it made, in
  // order. `what` names it, as "union a b" or "add 4 to a".
  virtual void traced(const statement<Key>& s, const std::string& what, const std::vector<join_call<Key>>& calls) = 0;
  // draw NAME [FILE].
  virtual void drawn(const statement<Key>& s, const tree<Key>& t) = 0;
};

template <class Key>
class interpreter {
 public:
  interpreter(bool trace, progress& report) : trace_(trace), report_(&report) {}

  // Runs every statement; a failure of an operation is raised at its
  // statement.
  void run(const script<Key>& s, steps<Key>& out);

  [[nodiscard]] const std::map<std::string, tree<Key>>& sets() const noexcept { return sets_; }

 private:
  void execute(const statement<Key>& s, steps<Key>& out);
  [[nodiscard]] tree<Key> traced_or_plain(const statement<Key>& s, steps<Key>& out);

  bool trace_;
  progress* report_;
  std::map<std::string, tree<Key>> sets_;
};

// The set of `keys` inserted in order with add, reporting progress.
template <class Key>
[[nodiscard]] tree<Key> insert_all(const std::vector<Key>& keys, progress& report);

extern template class interpreter<std::int64_t>;
extern template class interpreter<std::string>;
extern template tree<std::int64_t> insert_all(const std::vector<std::int64_t>&, progress&);
extern template tree<std::string> insert_all(const std::vector<std::string>&, progress&);

}  // namespace joinery::tool
