#include "plan.hpp"

#include <cstdint>
#include <map>

namespace joinery::tool {

template <class Key>
output_plan plan_outputs(const script<Key>& s, const options& o) {
  output_plan plan;
  if (o.html) plan.page = target{o.html->text, {command_line_name, o.html->at}};
  if (o.output) {
    plan.main = target{o.output->text, {command_line_name, o.output->at}};
  } else if (!o.html) {
    plan.main = target{standard_output, {command_line_name, {1, 1}}};
  }
  // What writes each file already, as a message names it.
  std::map<std::string, std::string> taken;
  if (plan.page) taken[plan.page->key()] = "the page (--html)";
  bool main_taken = false;
  for (const statement<Key>& each : s.statements) {
    if (each.op != operation::draw) continue;
    const std::optional<target> t = target_of(plan, each, s.file);
    if (!t) continue;
    const origin at{s.file, each.file ? each.file_at : each.at};
    if (!each.file && main_taken) {
      throw at.error("only one picture can go to " + t->shown_name() + ": give this draw a FILE");
    }
    const std::string key = t->key();
    if (const auto earlier = taken.find(key); earlier != taken.end()) {
      throw at.error(t->shown_name() + " is written by " + earlier->second + " already: give this draw " +
                     (each.file ? "another" : "a") + " FILE");
    }
    taken[key] = "line " + std::to_string(each.at.line);
    if (!each.file) main_taken = true;
    plan.pictures.push_back(*t);
  }
  return plan;
}

template output_plan plan_outputs(const script<std::int64_t>&, const options&);
template output_plan plan_outputs(const script<std::string>&, const options&);

}  // namespace joinery::tool
