#include "run.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

#include "../tool/interpreter.hpp"
#include "../tool/keys.hpp"
#include "../tool/options.hpp"
#include "../tool/pictures.hpp"
#include "../tool/progress.hpp"
#include "../tool/script.hpp"
#include "../tool/trace.hpp"
#include "json.hpp"

namespace joinery::web {

namespace {

// Statements longer than this are cut short in a list's text, as the
// tool's page cuts its headings.
constexpr std::size_t longest_text = 120;

template <class Key>
struct shown_set {
  std::string name;
  tree<Key> before;  // the set it changed, or empty
  tree<Key> after;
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
std::string summary(const tree<Key>& t) {
  if (!t) return "empty";
  return std::to_string(t.size()) + (t.size() == 1 ? " key" : " keys") + ", height " + std::to_string(height(t));
}

// The versions a picture shows, left to right.
template <class Key>
std::vector<tree<Key>> versions_of(const shown_set<Key>& p) {
  if (!p.before) return {p.after};
  return {p.before, p.after};
}

// The script of the keys mode: the set "set" of the keys, in order, as the
// tool makes it of keys given without a script.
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
  script_run(tool::script<Key> s, bool trace) : script_(std::move(s)) {
    steps_.reserve(script_.statements.size());
    for (const tool::statement<Key>& each : script_.statements) steps_.push_back({each.at.line, each.text, {}, {}});
    tool::progress quiet(-1);  // no terminal to report on
    tool::interpreter<Key> sets(trace, quiet);
    sets.run(script_, *this);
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
        out += (j == 0 ? "" : ",");
        out += "{\"name\":" + json_string(p.name) + ",\"caption\":" + json_string(p.name + ": " + summary(p.after)) +
               ",\"file\":" + json_string(p.file) + ",\"nodes\":" + json_number(static_cast<long long>(nodes)) +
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
    const drawing::style s = style_of(f);
    std::string svg;
    pictures::string_sink sink(svg);
    if (f.opened.empty()) {
      // joinery-draw's own picture of the step.
      tool::draw_step(sink, s, p.before, p.after);
    } else {
      const std::vector<tree<Key>> versions = versions_of(p);
      const std::vector<const void*> opened = opened_of(f);
      drawing::detail::draw_onto(tool::label_of, sink, std::span<const tree<Key>>(versions), s,
                                 std::span<const void* const>(opened));
    }
    return svg;
  }

  [[nodiscard]] std::string layout(std::size_t step, std::size_t index, const fold& f) const override {
    using record = typename tree<Key>::record;
    const std::vector<tree<Key>> versions = versions_of(picture_at(step, index));
    const drawing::style s = style_of(f);
    const std::vector<const void*> opened = opened_of(f);
    const drawing::pens pens(s);
    auto printer = tool::label_of;
    const auto d = drawing::detail::lay_out_drawing(printer, std::span<const tree<Key>>(versions), s, pens,
                                                    std::span<const void* const>(opened));
    const pictures::box& view = d.frame.view;
    std::string out = "{\"view\":[" + json_number(view.origin.x) + "," + json_number(view.origin.y) + "," +
                      json_number(view.extent.w) + "," + json_number(view.extent.h) + "],\"nodes\":[";
    bool first = true;
    for (std::size_t v = 0; v < versions.size(); ++v) {
      // The records in pre-order, the order of the shadow's nodes: those the
      // folded drawing kept, or all of them.
      std::vector<const record*> records;
      if (!d.records.empty()) {
        for (const void* r : d.records[v]) records.push_back(static_cast<const record*>(r));
      } else {
        std::vector<const record*> pending;
        if (versions[v]) pending.push_back(versions[v].get());
        while (!pending.empty()) {
          const record* r = pending.back();
          pending.pop_back();
          records.push_back(r);
          if (r->right) pending.push_back(r->right.get());
          if (r->left) pending.push_back(r->left.get());
        }
      }
      const auto nodes = d.versions[v].nodes();
      for (std::size_t i = 0; i < records.size(); ++i) {
        const record* r = records[i];
        const auto& n = nodes[i];
        const bool shared = !d.shared.empty() && d.shared[v][i];
        const std::uint32_t folded = d.folded.empty() ? 0 : d.folded[v][i];
        out += first ? "[" : ",[";
        first = false;
        out += json_number(static_cast<long long>(reinterpret_cast<std::uintptr_t>(r))) + "," +
               json_number(static_cast<long long>(v)) + "," + json_number(static_cast<long long>(n.xcoord)) + "," +
               json_number(static_cast<long long>(n.ycoord)) + "," + json_number(static_cast<long long>(r->height)) +
               "," + json_number(static_cast<long long>(r->size)) + "," + (shared ? "1" : "0") + "," +
               json_string(tool::key_label(r->key)) + "," + json_number(static_cast<long long>(folded)) + "]";
      }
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
    const tree<Key>* parts[] = {&call.left, &call.right, &call.result};
    for (std::size_t i = 0; i < 3; ++i) {
      out += (i == 0 ? "" : ",");
      out += "{\"summary\":" + json_string(summary(*parts[i])) +
             ",\"nodes\":" + json_number(static_cast<long long>(parts[i]->size())) + "}";
    }
    return out + "]}";
  }

  [[nodiscard]] std::string join_picture(std::size_t step, std::size_t trace, std::size_t index, int part,
                                         std::size_t depth) const override {
    const tool::join_call<Key>& call = join_call(trace_at(step, trace), index);
    const tree<Key>& t = part == 0 ? call.left : part == 1 ? call.right : call.result;
    if (part < 0 || part > 2) throw std::out_of_range("no such part of a join");
    if (!t) return {};
    std::string svg;
    pictures::string_sink sink(svg);
    tool::draw_set(sink, style_of({depth, {}}), t);
    return svg;
  }

 private:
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

  [[nodiscard]] drawing::style style_of(const fold& f) const {
    drawing::style s = style_;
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
                const tree<Key>& before) override {
    for (const tool::named_set<Key>& r : results) of(s).pictures.push_back({r.name, before, r.set, {}});
  }
  void traced(const tool::statement<Key>& s, const std::string& what,
              const std::vector<tool::join_call<Key>>& calls) override {
    of(s).traces.push_back({what, calls});
  }
  void drawn(const tool::statement<Key>& s, const tree<Key>& t) override {
    of(s).pictures.push_back({s.operands[0], {}, t, s.file.value_or("")});
  }

  tool::script<Key> script_;
  std::vector<step<Key>> steps_;
  // The style joinery-draw draws in when no option changes it.
  drawing::style style_ = tool::tool_style();
};

template <class Key>
std::unique_ptr<run> start_with(const request& r) {
  tool::script<Key> s = r.keys_only ? keys_script<Key>(r.text) : tool::parse_script<Key>(r.text, script_name);
  return std::make_unique<script_run<Key>>(std::move(s), r.trace);
}

}  // namespace

std::unique_ptr<run> start(const request& r) {
  if (r.strings) return start_with<std::string>(r);
  return start_with<std::int64_t>(r);
}

}  // namespace joinery::web
