#include "run.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include <joinery/draw.hpp>

#include "../tool/balance.hpp"
#include "../tool/interpreter.hpp"
#include "../tool/keys.hpp"
#include "../tool/options.hpp"
#include "../tool/progress.hpp"
#include "../tool/script.hpp"
#include "../tool/sets.hpp"
#include "json.hpp"

namespace joinery::web {

namespace {

// Statements longer than this are cut short in a list's text, as the
// tool's page cuts its headings.
constexpr std::size_t longest_text = 120;

template <class Key>
struct shown_set {
  std::string name;
  tool::balance scheme;
  tool::scheme_set<Key> before;  // the set it changed, or empty
  tool::scheme_set<Key> after;
  std::string file;  // the file a draw names
};

template <class Key>
struct traced_operation {
  std::string what;
  std::vector<tool::join_call<Key>> calls;
};

template <class Key>
struct step {
  long line;
  std::string text;
  std::vector<shown_set<Key>> pictures;
  std::vector<traced_operation<Key>> traces;
};

template <class Key>
std::string summary(const tool::scheme_set<Key>& t) {
  if (!t) return "empty";
  return std::to_string(t.size()) + (t.size() == 1 ? " key" : " keys") + ", height " + std::to_string(t.height());
}

// The options of joinery-draw that the page's words stand for, read by its
// own reader, so that a word it refuses is refused alike.
tool::options options_of(std::vector<std::string> words) {
  words.insert(words.begin(), "joinery-draw");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return tool::parse_options(static_cast<int>(argv.size()), argv.data());
}

// What one scheme's run of one statement makes, or draws, by name, as the
// tool's comparison collects it.
template <class Key>
class collected final : public tool::steps<Key> {
 public:
  void assigned(const tool::statement<Key>&, const std::vector<tool::named_set<Key>>& results,
                const tool::scheme_set<Key>&) override {
    for (const tool::named_set<Key>& r : results) sets.push_back({r, {}});
  }
  void traced(const tool::statement<Key>&, const std::string&, const std::vector<tool::join_call<Key>>&) override {}
  void drawn(const tool::statement<Key>& s, const tool::scheme_set<Key>& t) override {
    sets.push_back({{s.operands[0], t}, s.file.value_or("")});
  }

  struct made {
    tool::named_set<Key> set;
    std::string file;
  };
  std::vector<made> sets;
};

template <class Key>
tool::script<Key> keys_script(std::string_view text) {
  tool::script<Key> s;
  s.file = keys_name;
  tool::statement<Key> keys;
  keys.op = tool::operation::keys;
  keys.results = {"set"};
  long line = 1;
  std::size_t line_start = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n'; };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      ++line;
      line_start = ++i;
      continue;
    }
    if (blank(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !blank(text[end])) ++end;
    const tool::place at{line, static_cast<long>(i - line_start) + 1};
    if (keys.keys.empty()) keys.at = at;
    keys.keys.push_back(tool::read_key<Key>(text.substr(i, end - i), {keys_name, at}));
    i = end;
  }
  std::string listed;
  for (const Key& k : keys.keys) {
    if (listed.size() > longest_text) break;
    listed += (listed.empty() ? "" : " ") + tool::key_label(k);
  }
  keys.text = "set = [" + listed + "]";
  s.statements.push_back(std::move(keys));
  return s;
}

template <class Key>
class script_run final : public run, private tool::steps<Key> {
 public:
  script_run(tool::script<Key> s, const request& r)
      : script_(std::move(s)), scheme_(options_of({"--balance", r.balance}).scheme), compare_(r.compare) {
    steps_.reserve(script_.statements.size());
    for (const tool::statement<Key>& each : script_.statements) steps_.push_back({each.at.line, each.text, {}, {}});
    tool::progress quiet(-1);  // no terminal to report on
    if (compare_) {
      compare(quiet);
    } else {
      tool::interpreter<Key> sets(tool::operations_of<Key>(scheme_), r.trace, quiet);
      sets.run(script_, *this);
    }
  }

  [[nodiscard]] std::string outline() const override {
    std::string out = "{\"steps\":[";
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      const step<Key>& s = steps_[i];
      out += (i == 0 ? "" : ",");
      out += "{\"line\":" + json_number(static_cast<long long>(s.line)) + ",\"text\":" + json_string(s.text) +
             ",\"pictures\":[";
      for (std::size_t j = 0; j < s.pictures.size(); ++j) {
        const shown_set<Key>& p = s.pictures[j];
        const std::size_t nodes = p.before.size() + p.after.size();
        const std::string named = compare_ ? p.name + " under " + std::string(tool::balance_title(p.scheme)) : p.name;
        out += (j == 0 ? "" : ",");
        out += "{\"name\":" + json_string(p.name) +
               ",\"scheme\":" + json_string(std::string(tool::balance_option(p.scheme))) +
               ",\"title\":" + json_string(std::string(tool::balance_title(p.scheme))) +
               ",\"height\":" + json_number(static_cast<long long>(p.after.height())) +
               ",\"caption\":" + json_string(named + ": " + summary(p.after)) + ",\"file\":" + json_string(p.file) +
               ",\"nodes\":" + json_number(static_cast<long long>(nodes)) +
               ",\"versions\":" + json_number(static_cast<long long>(p.before ? 2 : 1)) + "}";
      }
      out += "],\"traces\":[";
      for (std::size_t j = 0; j < s.traces.size(); ++j) {
        out += (j == 0 ? "" : ",");
        out += "{\"what\":" + json_string(s.traces[j].what) +
               ",\"joins\":" + json_number(static_cast<long long>(s.traces[j].calls.size())) + "}";
      }
      out += "]}";
    }
    return out + "]}";
  }

  [[nodiscard]] std::string picture(std::size_t step, std::size_t index, const fold& f) const override {
    const shown_set<Key>& p = picture_at(step, index);
    const drawing::style s = style_of(f, p.scheme);
    std::string svg;
    pictures::string_sink sink(svg);
    if (f.opened.empty()) {
      // joinery-draw's own picture of the step.
      p.after.draw_after(sink, s, p.before);
    } else {
      const std::vector<const void*> opened = opened_of(f);
      p.after.operations().draw_opened(sink, s, p.before, p.after, opened);
    }
    return svg;
  }

  [[nodiscard]] std::string layout(std::size_t step, std::size_t index, const fold& f) const override {
    const shown_set<Key>& p = picture_at(step, index);
    const std::vector<const void*> opened = opened_of(f);
    const tool::placed_picture placed = p.after.operations().placed(style_of(f, p.scheme), p.before, p.after, opened);
    const pictures::box& view = placed.view;
    std::string out = "{\"view\":[" + json_number(view.origin.x) + "," + json_number(view.origin.y) + "," +
                      json_number(view.extent.w) + "," + json_number(view.extent.h) + "],\"nodes\":[";
    bool first = true;
    for (const tool::placed_node& n : placed.nodes) {
      out += first ? "[" : ",[";
      first = false;
      out += json_number(static_cast<long long>(reinterpret_cast<std::uintptr_t>(n.record))) + "," +
             json_number(static_cast<long long>(n.version)) + "," + json_number(static_cast<long long>(n.x)) + "," +
             json_number(static_cast<long long>(n.y)) + "," + json_number(static_cast<long long>(n.height)) + "," +
             json_number(static_cast<long long>(n.size)) + "," + (n.shared ? "1" : "0") + "," + json_string(n.label) +
             "," + json_number(static_cast<long long>(n.folded)) + "," +
             json_number(static_cast<long long>(static_cast<int>(n.colour))) + "," + json_string(n.annotation) + "]";
    }
    return out + "]}";
  }

  [[nodiscard]] std::string join(std::size_t step, std::size_t trace, std::size_t index) const override {
    const traced_operation<Key>& op = trace_at(step, trace);
    const tool::join_call<Key>& call = join_call(op, index);
    const std::string n = std::to_string(op.calls.size());
    const std::string caption = "join " + std::to_string(index + 1) + " of " + n + ": the left tree (" +
                                summary(call.left) + "), the key " + tool::key_label(call.key) +
                                " and the right tree (" + summary(call.right) + ") give " + summary(call.result);
    std::string out =
        "{\"key\":" + json_string(tool::key_label(call.key)) + ",\"caption\":" + json_string(caption) + ",\"parts\":[";
    const tool::scheme_set<Key>* parts[] = {&call.left, &call.right, &call.result};
    for (std::size_t i = 0; i < 3; ++i) {
      out += (i == 0 ? "" : ",");
      out += "{\"summary\":" + json_string(summary(*parts[i])) +
             ",\"nodes\":" + json_number(static_cast<long long>(parts[i]->size())) + "}";
    }
    return out + "]}";
  }

  [[nodiscard]] std::string join_picture(std::size_t step, std::size_t trace, std::size_t index, int part,
                                         const fold& f) const override {
    const tool::join_call<Key>& call = join_call(trace_at(step, trace), index);
    if (part < 0 || part > 2) throw std::out_of_range("no such part of a join");
    const tool::scheme_set<Key>& t = part == 0 ? call.left : part == 1 ? call.right : call.result;
    if (!t) return {};
    std::string svg;
    pictures::string_sink sink(svg);
    t.draw(sink, style_of({f.depth, {}, f.annotate}, scheme_));
    return svg;
  }

 private:
  // Every statement under every scheme, one interpreter for each, as the
  // tool's comparison runs them: for each set a statement makes or draws,
  // its version under each scheme, drawn alone; the file a draw names
  // stays with the run's own scheme.
  void compare(tool::progress& quiet) {
    std::vector<tool::interpreter<Key>> runs;
    runs.reserve(std::size(tool::every_balance));
    for (const tool::balance b : tool::every_balance) runs.emplace_back(tool::operations_of<Key>(b), false, quiet);
    for (std::size_t i = 0; i < script_.statements.size(); ++i) {
      std::vector<collected<Key>> made(runs.size());
      for (std::size_t j = 0; j < runs.size(); ++j) runs[j].run_statement(script_, i, made[j]);
      // Every scheme makes the same sets of a statement, in the same order.
      for (std::size_t k = 0; k < made.front().sets.size(); ++k) {
        for (std::size_t j = 0; j < runs.size(); ++j) {
          const tool::balance b = tool::every_balance[j];
          const auto& m = made[j].sets[k];
          steps_[i].pictures.push_back({m.set.name, b, {}, m.set.set, b == scheme_ ? m.file : std::string()});
        }
      }
    }
  }

  [[nodiscard]] const step<Key>& at(std::size_t i) const {
    if (i >= steps_.size()) throw std::out_of_range("no such step");
    return steps_[i];
  }
  [[nodiscard]] const shown_set<Key>& picture_at(std::size_t s, std::size_t i) const {
    const step<Key>& st = at(s);
    if (i >= st.pictures.size()) throw std::out_of_range("no such picture");
    return st.pictures[i];
  }
  [[nodiscard]] const traced_operation<Key>& trace_at(std::size_t s, std::size_t i) const {
    const step<Key>& st = at(s);
    if (i >= st.traces.size()) throw std::out_of_range("no such traced operation");
    return st.traces[i];
  }
  [[nodiscard]] static const tool::join_call<Key>& join_call(const traced_operation<Key>& op, std::size_t i) {
    if (i >= op.calls.size()) throw std::out_of_range("no such join");
    return op.calls[i];
  }

  // The style joinery-draw draws the sets of scheme `b` in, with
  // `--annotate f.annotate` and `--depth f.depth`.
  [[nodiscard]] static drawing::style style_of(const fold& f, tool::balance b) {
    drawing::style s =
        f.annotate.empty() ? tool::tool_style() : tool::style_under(options_of({"--annotate", f.annotate}), b);
    if (f.depth != 0) s.fold_depth = f.depth;
    return s;
  }
  // The opened records, sorted as the drawing looks them up.
  [[nodiscard]] static std::vector<const void*> opened_of(const fold& f) {
    std::vector<const void*> opened;
    for (const std::uintptr_t id : f.opened) opened.push_back(reinterpret_cast<const void*>(id));
    std::sort(opened.begin(), opened.end(), std::less<const void*>());
    return opened;
  }

  step<Key>& of(const tool::statement<Key>& s) {
    return steps_[static_cast<std::size_t>(&s - script_.statements.data())];
  }

  void assigned(const tool::statement<Key>& s, const std::vector<tool::named_set<Key>>& results,
                const tool::scheme_set<Key>& before) override {
    for (const tool::named_set<Key>& r : results) of(s).pictures.push_back({r.name, scheme_, before, r.set, {}});
  }
  void traced(const tool::statement<Key>& s, const std::string& what,
              const std::vector<tool::join_call<Key>>& calls) override {
    of(s).traces.push_back({what, calls});
  }
  void drawn(const tool::statement<Key>& s, const tool::scheme_set<Key>& t) override {
    of(s).pictures.push_back({s.operands[0], scheme_, {}, t, s.file.value_or("")});
  }

  tool::script<Key> script_;
  tool::balance scheme_;
  bool compare_;
  std::vector<step<Key>> steps_;
};

template <class Key>
std::unique_ptr<run> start_with(const request& r) {
  tool::script<Key> s = r.keys_only ? keys_script<Key>(r.text) : tool::parse_script<Key>(r.text, script_name);
  return std::make_unique<script_run<Key>>(std::move(s), r);
}

}  // namespace

std::unique_ptr<run> start(const request& r) {
  if (r.strings) return start_with<std::string>(r);
  return start_with<std::int64_t>(r);
}

}  // namespace joinery::web
