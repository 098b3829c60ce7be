/*
 * Executes script statements one after another against a table that maps names to sets. A
 * statement reads its operands from the table, builds its results aside, and only then stores them
 * under their names and reports them. With tracing on, split, add, remove, union, inter and diff
 * run over a join that records its calls, and those calls are reported ahead of the results. A
 * failure of the tree library leaves as an error at the statement's place.
 */
#include "interpreter.hpp"

#include <utility>

#include "keys.hpp"

namespace joinery::tool {

template <class Key>
tree<Key> insert_all(const std::vector<Key>& keys, progress& report) {
  tree<Key> t;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The count is of keys already in, so it runs from 0 to one less than the total; an empty list
    // reports nothing and gives the empty tree.
    report.step("inserting keys", i, keys.size());
    t = add(keys[i], std::move(t));
  }
  return t;
}

template <class Key>
void interpreter<Key>::run(const script<Key>& s, steps<Key>& out) {
  for (const statement<Key>& each : s.statements) {
    // Only the library's Failure is given a place here; anything else passes through unchanged.
    // Either way the run stops at that statement.
    try {
      execute(each, out);
    } catch (const joinery::Failure& failure) {
      throw origin{s.file, each.at}.error(std::string(operation_name(each.op)) + " failed: " + failure.description());
    }
  }
}

template <class Key>
void interpreter<Key>::execute(const statement<Key>& s, steps<Key>& out) {
  // at() throws for a name that is not set, where [] would quietly add an empty set.
  const auto operand = [&](std::size_t i) -> const tree<Key>& { return sets_.at(s.operands[i]); };
  std::vector<named_set<Key>> results;
  tree<Key> before;
  switch (s.op) {
    case operation::draw:
      out.drawn(s, operand(0));
      return;
    case operation::keys:
      results.push_back({s.results[0], insert_all(s.keys, *report_)});
      break;
    case operation::shape:
      results.push_back({s.results[0], s.shape});
      break;
    case operation::copy:
      results.push_back({s.results[0], operand(0)});
      break;
    case operation::add:
    case operation::remove:
    case operation::union_:
    case operation::inter:
    case operation::diff:
      // Kept as a value, because the result may take the operand's name: after "a = add a 4" the
      // table holds the new set, while `before` still shows the old one.
      before = operand(0);
      results.push_back({s.results[0], traced_or_plain(s, out)});
      break;
    case operation::split: {
      before = operand(0);
      if (trace_) {
        std::vector<join_call<Key>> calls;
        // `found` is dropped: the split key goes into neither result, so 1 to 6 split at 4 gives 1
        // 2 3 and 5 6.
        auto [lesser, found, greater] = split(recording_join<Key>(calls), before, s.keys[0]);
        out.traced(s, "split " + s.operands[0] + " at " + key_label(s.keys[0]), calls);
        results.push_back({s.results[0], std::move(lesser)});
        results.push_back({s.results[1], std::move(greater)});
      } else {
        auto [lesser, found, greater] = split(join_avl, before, s.keys[0]);
        results.push_back({s.results[0], std::move(lesser)});
        results.push_back({s.results[1], std::move(greater)});
      }
      break;
    }
    case operation::partition: {
      before = operand(0);
      // Stays null for even and odd, which need no key; the predicate reads it only once those
      // tests are ruled out.
      const Key* bound = s.keys.empty() ? nullptr : &s.keys[0];
      auto [pass, fail] = partition(
          [&](const Key& k) {
            // Strings have no %, so this branch must be discarded at compile time for them.
            if constexpr (integer_keys<Key>) {
              if (s.test == test_kind::even) return k % 2 == 0;
              // Compared with 0 and not with 1, since -3 % 2 is -1.
              if (s.test == test_kind::odd) return k % 2 != 0;
            }
            return k < *bound;
          },
          before);
      results.push_back({s.results[0], std::move(pass)});
      results.push_back({s.results[1], std::move(fail)});
      break;
    }
  }
  // Copied and not moved, as the results are still to be shown below.
  for (named_set<Key>& r : results) sets_[r.name] = r.set;
  out.assigned(s, results, before);
}

// add, remove, union, inter and diff: with --trace, the generic form over
// the recording join, whose calls then go to the steps; else the AVL
// instance itself.
template <class Key>
tree<Key> interpreter<Key>::traced_or_plain(const statement<Key>& s, steps<Key>& out) {
  tree<Key> t = sets_.at(s.operands[0]);
  if (s.op == operation::add || s.op == operation::remove) {
    const bool adding = s.op == operation::add;
    // Each key is applied to the outcome of the one before. "add a 4 7" is traced as "add 4 to a"
    // and then "add 7 to a", each with a fresh list of its own joins.
    for (const Key& k : s.keys) {
      if (!trace_) {
        t = adding ? add(k, std::move(t)) : remove(k, std::move(t));
        continue;
      }
      std::vector<join_call<Key>> calls;
      t = adding ? add_gen(recording_join<Key>(calls), k, t) : remove_gen(recording_join<Key>(calls), k, t);
      out.traced(s, (adding ? "add " : "remove ") + key_label(k) + (adding ? " to " : " from ") + s.operands[0], calls);
    }
    return t;
  }
  const tree<Key>& second = sets_.at(s.operands[1]);
  if (!trace_) {
    if (s.op == operation::union_) return union_(t, second);
    if (s.op == operation::inter) return inter(t, second);
    return diff(t, second);
  }
  std::vector<join_call<Key>> calls;
  const recording_join<Key> join(calls);
  tree<Key> result = s.op == operation::union_  ? union_gen(join, t, second)
                     : s.op == operation::inter ? inter_gen(join, t, second)
                                                : diff_gen(join, t, second);
  out.traced(s, std::string(operation_name(s.op)) + " " + s.operands[0] + " " + s.operands[1], calls);
  return result;
}

// These match the extern declarations in the header; another kind of key needs its lines in both
// places.
template class interpreter<std::int64_t>;
template class interpreter<std::string>;
template tree<std::int64_t> insert_all(const std::vector<std::int64_t>&, progress&);
template tree<std::string> insert_all(const std::vector<std::string>&, progress&);

}  // namespace joinery::tool
