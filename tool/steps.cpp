#include "steps.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "keys.hpp"

namespace joinery::tool {

namespace {

// Statements longer than this are cut short in the page's headings.
constexpr std::size_t longest_heading = 120;

std::string cut_short(const std::string& text) {
  return text.size() <= longest_heading ? text : text.substr(0, longest_heading) + "...";
}

// How an operation makes its joins, for the reader of a trace.
std::string how(operation op) {
  const std::string splits =
      " A split walks down to its key and rebuilds the keys below it and those above it with "
      "a join for every node it passes.";
  switch (op) {
    case operation::union_:
      return "The union splits the first set at the second one's root key, unites the lesser halves, then the greater "
             "ones, and joins the two results around that key." +
             splits;
    case operation::inter:
      return "The intersection splits the first set at the second one's root key, intersects the lesser halves, then "
             "the greater ones, and joins the two results around that key when the first set holds it, else merges "
             "them (a merge takes out the greatest key of the lesser one and joins around it)." +
             splits;
    case operation::diff:
      return "The difference splits the first set at the second one's root key, takes the lesser halves apart, then "
             "the greater ones, and merges the two results (a merge takes out the greatest key of the lesser one and "
             "joins around it)." +
             splits;
    case operation::add:
      return "Adding splits the set at the key and, unless the key was there already, joins the two halves around it: "
             "the last join." +
             splits;
    case operation::remove:
      return "Removing splits the set at the key and merges the two halves (a merge takes out the greatest key of the "
             "lesser one and joins around it)." +
             splits;
    default:
      return splits.substr(1);
  }
}

template <class Key>
std::string summary(const scheme_set<Key>& t) {
  if (!t) return "empty";
  return std::to_string(t.size()) + (t.size() == 1 ? " key" : " keys") + ", height " + std::to_string(t.height());
}

template <class Key>
std::size_t nodes_of(const join_call<Key>& call) {
  return call.left.size() + call.right.size() + call.result.size();
}

// Hands each write to two sinks: a picture's file and the page.
class both_sinks final : public pictures::byte_sink {
 public:
  both_sinks(pictures::byte_sink& first, pictures::byte_sink& second) : first_(&first), second_(&second) {}
  void write(std::string_view bytes) override {
    first_->write(bytes);
    second_->write(bytes);
  }
  std::size_t write_some(std::string_view bytes) override {
    const std::size_t taken = first_->write_some(bytes);
    second_->write(bytes.substr(0, taken));
    return taken;
  }

 private:
  pictures::byte_sink* first_;
  pictures::byte_sink* second_;
};

}  // namespace

opened_outputs open_outputs(const output_plan& plan, outputs& where) {
  opened_outputs opened;
  if (plan.page) opened.page = where.open(*plan.page);
  for (const target& t : plan.pictures) opened.pictures.emplace(t.key(), where.open(t));
  return opened;
}

template <class Key>
drawing_steps<Key>::drawing_steps(const drawing::style& s, const std::string& script_file, const output_plan& plan,
                                  opened_outputs& opened, html_page* page, progress& report)
    : style_(s), script_file_(script_file), plan_(&plan), opened_(&opened), page_(page), report_(&report) {}

template <class Key>
void drawing_steps<Key>::assigned(const statement<Key>& s, const std::vector<named_set<Key>>& results,
                                  const scheme_set<Key>& before) {
  if (page_ == nullptr) return;
  heading(s);
  for (const named_set<Key>& r : results) {
    with_progress(r.set, r.name, [&] {
      page_->figure({{r.name, [&](pictures::byte_sink& sink) { r.set.draw_after(sink, style_, before); }}},
                    html_text(r.name) + ": " + summary(r.set));
    });
  }
}

template <class Key>
void drawing_steps<Key>::traced(const statement<Key>& s, const std::string& what,
                                const std::vector<join_call<Key>>& calls) {
  if (page_ == nullptr) return;
  heading(s);
  const std::size_t n = calls.size();
  // The joins drawn: the first ones, as far as the statement's bound lets.
  std::size_t drawn = 0;
  bool cut_here = false;
  for (; drawn < n && drawn < most_joins_shown && !trace_cut_; ++drawn) {
    const std::size_t nodes = nodes_of(calls[drawn]);
    if (trace_nodes_ + nodes > most_trace_nodes) {
      trace_cut_ = cut_here = true;
      break;
    }
    trace_nodes_ += nodes;
  }
  page_->paragraph("<b>" + html_text(what) + "</b>: " + std::to_string(n) + (n == 1 ? " join" : " joins") +
                   (drawn < n ? (drawn == 0 ? ", none" : ", the first " + std::to_string(drawn)) + " drawn" : "") +
                   ". " + how(s.op));
  for (std::size_t i = 0; i < drawn; ++i) {
    const join_call<Key>& call = calls[i];
    std::vector<figure_part> parts;
    const auto part = [&](const scheme_set<Key>& t, const char* name) {
      if (!t) {
        parts.push_back({"empty", {}});
        return;
      }
      parts.push_back({name, [&t, this](pictures::byte_sink& sink) { t.draw(sink, style_); }});
    };
    part(call.left, "left");
    parts.push_back({key_label(call.key), {}});
    part(call.right, "right");
    parts.push_back({"gives", {}});
    part(call.result, "result");
    page_->figure(parts, "join " + std::to_string(i + 1) + " of " + std::to_string(n) + ": the left tree (" +
                             summary(call.left) + "), the key " + html_text(key_label(call.key)) +
                             " and the right tree (" + summary(call.right) + ") give " + summary(call.result));
  }
  if (cut_here) {
    page_->paragraph("<i>The trace of this statement is cut short here: one statement's trace draws at most " +
                     std::to_string(most_trace_nodes) + " nodes, and its joins left would draw more.</i>");
  }
}

template <class Key>
void drawing_steps<Key>::drawn(const statement<Key>& s, const scheme_set<Key>& t) {
  const std::string& name = s.operands[0];
  const std::optional<target> to = target_of(*plan_, s, script_file_);
  output* out = to ? opened_->pictures.at(to->key()).get() : nullptr;
  // A picture meant for the page alone, with no page here to take it (the
  // files of a comparison, whose page another draws), goes nowhere.
  if (out == nullptr && page_ == nullptr) return;
  if (page_ != nullptr) heading(s);
  with_progress(t, name, [&] {
    if (page_ == nullptr) {
      t.draw(*out, style_);
      return;
    }
    // The page shows the very document written, drawn once for both.
    page_->figure({{name,
                    [&](pictures::byte_sink& onto_page) {
                      if (out == nullptr) {
                        t.draw(onto_page, style_);
                        return;
                      }
                      both_sinks both(*out, onto_page);
                      t.draw(both, style_);
                    }}},
                  html_text(name) + ": " + summary(t) +
                      (to ? ", written to " + html_text(to->is_standard_output() ? "standard output" : to->name) : ""));
  });
  if (out != nullptr) out->commit();
}

// Once per statement: its traced operations come before its results.
template <class Key>
void drawing_steps<Key>::heading(const statement<Key>& s) {
  if (headed_ == &s) return;
  headed_ = &s;
  trace_nodes_ = 0;
  trace_cut_ = false;
  page_->heading(html_text(script_file_) + ":" + std::to_string(s.at.line) + ": <code>" + html_text(cut_short(s.text)) +
                 "</code>");
}

// Runs `draw`, saying so while a large tree is drawn.
template <class Key>
template <class Draw>
void drawing_steps<Key>::with_progress(const scheme_set<Key>& t, const std::string& name, Draw&& draw) {
  if (t.size() >= progress::threshold) report_->note("drawing " + name + ": " + std::to_string(t.size()) + " nodes");
  draw();
  report_->clear();
}

template class drawing_steps<std::int64_t>;
template class drawing_steps<std::string>;

}  // namespace joinery::tool
