#include "interpreter.hpp"

#include <utility>

#include "keys.hpp"

namespace joinery::tool {

template <class Key>
void interpreter<Key>::run(const script<Key>& s, steps<Key>& out) {
  for (std::size_t i = 0; i < s.statements.size(); ++i) run_statement(s, i, out);
}

template <class Key>
void interpreter<Key>::run_statement(const script<Key>& s, std::size_t i, steps<Key>& out) {
  const statement<Key>& each = s.statements[i];
  try {
    execute(each, out);
  } catch (const joinery::Failure& failure) {
    throw origin{s.file, each.at}.error(std::string(operation_name(each.op)) + " failed: " + failure.description());
  }
}

template <class Key>
void interpreter<Key>::execute(const statement<Key>& s, steps<Key>& out) {
  const auto operand = [&](std::size_t i) -> const scheme_set<Key>& { return sets_.at(s.operands[i]); };
  std::vector<named_set<Key>> results;
  scheme_set<Key> before;
  switch (s.op) {
    case operation::draw:
      out.drawn(s, operand(0));
      return;
    case operation::keys:
      results.push_back({s.results[0], operations_->of_keys(s.keys, *report_)});
      break;
    case operation::shape:
      results.push_back({s.results[0], operations_->of_shape(s.shape)});
      break;
    case operation::copy:
      results.push_back({s.results[0], operand(0)});
      break;
    case operation::add:
    case operation::remove:
    case operation::union_:
    case operation::inter:
    case operation::diff:
      before = operand(0);
      results.push_back({s.results[0], traced_or_plain(s, out)});
      break;
    case operation::split: {
      before = operand(0);
      std::vector<join_call<Key>> calls;
      auto [lesser, greater] = operations_->split(before, s.keys[0], trace_ ? &calls : nullptr);
      if (trace_) out.traced(s, "split " + s.operands[0] + " at " + key_label(s.keys[0]), calls);
      results.push_back({s.results[0], std::move(lesser)});
      results.push_back({s.results[1], std::move(greater)});
      break;
    }
    case operation::partition: {
      before = operand(0);
      const Key* bound = s.keys.empty() ? nullptr : &s.keys[0];
      auto [pass, fail] = operations_->partition(before, [&](const Key& k) {
        if constexpr (integer_keys<Key>) {
          if (s.test == test_kind::even) return k % 2 == 0;
          if (s.test == test_kind::odd) return k % 2 != 0;
        }
        return k < *bound;
      });
      results.push_back({s.results[0], std::move(pass)});
      results.push_back({s.results[1], std::move(fail)});
      break;
    }
  }
  for (named_set<Key>& r : results) sets_[r.name] = r.set;
  out.assigned(s, results, before);
}

// add, remove, union, inter and diff: with --trace, the generic form over
// the recording join, whose calls then go to the steps; else the scheme's
// instance itself, adding and removing on a set handed over.
template <class Key>
scheme_set<Key> interpreter<Key>::traced_or_plain(const statement<Key>& s, steps<Key>& out) {
  scheme_set<Key> t = sets_.at(s.operands[0]);
  if (s.op == operation::add || s.op == operation::remove) {
    const bool adding = s.op == operation::add;
    for (const Key& k : s.keys) {
      if (!trace_) {
        t = adding ? operations_->add(std::move(t), k, nullptr) : operations_->remove(std::move(t), k, nullptr);
        continue;
      }
      std::vector<join_call<Key>> calls;
      t = adding ? operations_->add(t, k, &calls) : operations_->remove(t, k, &calls);
      out.traced(s, (adding ? "add " : "remove ") + key_label(k) + (adding ? " to " : " from ") + s.operands[0], calls);
    }
    return t;
  }
  std::vector<join_call<Key>> calls;
  scheme_set<Key> result = operations_->combine(s.op, t, sets_.at(s.operands[1]), trace_ ? &calls : nullptr);
  if (trace_) out.traced(s, std::string(operation_name(s.op)) + " " + s.operands[0] + " " + s.operands[1], calls);
  return result;
}

template class interpreter<std::int64_t>;
template class interpreter<std::string>;

}  // namespace joinery::tool
