/*
 * Carries out one run of the tool: the options lead to a script, read from a file or made up from
 * bare keys, and the interpreter runs it, calling back into run_steps for each set made, operation
 * traced and picture asked for. Sets made and traced joins reach the HTML page only; a draw
 * statement can also reach a file or standard output. One run_steps object must see the whole
 * script, since it remembers the statement last headed and whether the picture without a file name
 * is taken. The page is opened before the first statement, and finished and then committed after
 * the last.
 */
#include "run.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "html_page.hpp"
#include "interpreter.hpp"
#include "keys.hpp"
#include "options.hpp"
#include "output.hpp"
#include "picture.hpp"
#include "script.hpp"

namespace joinery::tool {

namespace {

// Statements longer than this are cut short in the page's headings.
constexpr std::size_t longest_heading = 120;

// Trace figures shown for one operation; the rest are counted.
constexpr std::size_t most_joins_shown = 100;

// The script that keys given without one make: the set "set" of those
// keys, drawn.
template <class Key>
script<Key> keys_script(const options& o) {
  script<Key> s;
  statement<Key> keys;
  keys.op = operation::keys;
  keys.results = {"set"};
  // Keys on the command line come first: standard input is read only when there are none.
  if (!o.keys.empty()) {
    s.file = command_line_name;
    keys.at = o.keys.front().at;
    keys.keys.reserve(o.keys.size());
    for (const argument& a : o.keys) keys.keys.push_back(read_key<Key>(a.text, {command_line_name, a.at}));
  } else {
    s.file = stdin_name;
    // A failed read is charged to the command line, while a bad key below is charged to its own
    // place in standard input. Blank input adds no key and raises nothing here.
    const std::string text = read_input("-", {command_line_name, {1, 1}});
    // Whitespace-separated words, each a key, with their places for errors.
    long line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == '\n') {
        ++line;
        // The index just past the newline, from which the columns of the new line are counted.
        line_start = ++i;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && text[end] != '\n' && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' &&
             text[end] != '\f' && text[end] != '\v') {
        ++end;
      }
      const place at{line, static_cast<long>(i - line_start) + 1};
      keys.keys.push_back(read_key<Key>(std::string_view(text).substr(i, end - i), {stdin_name, at}));
      i = end;
    }
  }
  // The keys are listed for the heading alone, so the loop stops once the list is longer than a
  // heading may be. With "set = [" in front, cut_short then shortens the text and adds the dots,
  // and a huge key list is never joined into one string.
  std::string listed;
  for (const Key& k : keys.keys) {
    if (listed.size() > longest_heading) break;
    listed += (listed.empty() ? "" : " ") + key_label(k);
  }
  keys.text = "set = [" + listed + "]";
  statement<Key> draw;
  draw.op = operation::draw;
  draw.at = keys.at;
  draw.operands = {"set"};
  draw.text = "draw set";
  s.statements.push_back(std::move(keys));
  s.statements.push_back(std::move(draw));
  return s;
}

// A text of 120 bytes stays whole; one of 121 becomes its first 120 bytes and "...".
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
      // No sentence goes before this one, so the space that would part them is dropped.
      return splits.substr(1);
  }
}

template <class Key>
std::string summary(const tree<Key>& t) {
  if (!t) return "empty";
  return std::to_string(t.size()) + (t.size() == 1 ? " key" : " keys") + ", height " + std::to_string(height(t));
}

// Draws what each statement made: the files it names, the picture for -o,
// and the page's figures.
template <class Key>
class run_steps final : public steps<Key> {
 public:
  // The options, the page and the progress line are held by pointer and must outlive this object.
  // A null page means that none was asked for.
  run_steps(const options& o, const std::string& script_file, html_page* page, progress& report)
      : options_(&o), script_file_(script_file), page_(page), report_(&report) {}

  // Shows each result beside the set it came from. Without a page nothing is drawn here, and a set
  // is seen only through a draw statement.
  void assigned(const statement<Key>& s, const std::vector<named_set<Key>>& results, const tree<Key>& before) override {
    if (page_ == nullptr) return;
    heading(s);
    for (const named_set<Key>& r : results) {
      // The file goes away at the end of this turn of the loop, so it has to be drawn and handed
      // to the page before then.
      const scratch_file svg(where(s.at));
      draw_picture(
          r.set, [&] { draw_step_into(options_->style, before, r.set, svg.path()); }, r.name);
      page_->figure({{svg.path(), r.name}}, html_text(r.name) + ": " + summary(r.set));
    }
  }

  // The count in the text and captions is that of all joins, even when fewer are drawn: 250 calls
  // give "250 joins, the first 100 drawn" and captions from "join 1 of 250" to "join 100 of 250".
  void traced(const statement<Key>& s, const std::string& what, const std::vector<join_call<Key>>& calls) override {
    if (page_ == nullptr) return;
    heading(s);
    const std::size_t n = calls.size();
    page_->paragraph("<b>" + html_text(what) + "</b>: " + std::to_string(n) + (n == 1 ? " join" : " joins") +
                     (n > most_joins_shown ? ", the first " + std::to_string(most_joins_shown) + " drawn" : "") + ". " +
                     how(s.op));
    for (std::size_t i = 0; i < n && i < most_joins_shown; ++i) {
      const join_call<Key>& call = calls[i];
      const scratch_file left(where(s.at));
      const scratch_file right(where(s.at));
      const scratch_file result(where(s.at));
      std::vector<figure_part> parts;
      // Adds one tree to the row. An empty tree is shown as a word with no path, and its scratch
      // file is left unused until it is removed with the others. The key and "gives" are parts
      // without a path too.
      const auto part = [&](const tree<Key>& t, const scratch_file& file, const char* name) {
        if (!t) {
          parts.push_back({"", "empty"});
          return;
        }
        draw_into(options_->style, t, file.path());
        parts.push_back({file.path(), name});
      };
      part(call.left, left, "left");
      parts.push_back({"", key_label(call.key)});
      part(call.right, right, "right");
      parts.push_back({"", "gives"});
      part(call.result, result, "result");
      page_->figure(parts, "join " + std::to_string(i + 1) + " of " + std::to_string(n) + ": the left tree (" +
                               summary(call.left) + "), the key " + html_text(key_label(call.key)) +
                               " and the right tree (" + summary(call.right) + ") give " + summary(call.result));
    }
  }

  // Chooses the target in this order: the statement's own file, then the -o target, then standard
  // output if there is no page. With a page and no -o, a draw without a file goes to the page
  // alone. The picture is drawn first, then shown on the page, then committed.
  void drawn(const statement<Key>& s, const tree<Key>& t) override {
    const std::string& name = s.operands[0];
    std::optional<output> out;
    if (s.file) {
      out.emplace(*s.file, origin{script_file_, s.file_at});
    } else if (options_->output || page_ == nullptr) {
      // Draws without a file share a single target, so a second one is refused instead of
      // replacing or following the first. A draw that goes to the page alone does not get here,
      // and there may be many of those.
      if (main_drawn_) {
        throw where(s.at).error("only one picture can go to " +
                                (options_->output ? shown(options_->output->text) : std::string("standard output")) +
                                ": give this draw a FILE");
      }
      main_drawn_ = true;
      out.emplace(options_->output ? options_->output->text : "-",
                  origin{command_line_name, options_->output ? options_->output->at : place{1, 1}});
    }
    if (out)
      draw_picture(
          t, [&] { out->write_with([&] { draw_into(options_->style, t, out->path()); }); }, name);
    if (page_ != nullptr) {
      heading(s);
      // The page shows the very file written, or a drawing of its own.
      std::optional<scratch_file> svg;
      // No output was chosen, so the page needs a picture of its own, and svg must live until the
      // figure is made.
      if (!out) {
        svg.emplace(where(s.at));
        draw_picture(
            t, [&] { draw_into(options_->style, t, svg->path()); }, name);
      }
      page_->figure({{out ? out->path() : svg->path(), name}},
                    html_text(name) + ": " + summary(t) + (out ? ", written to " + html_text(out->shown_name()) : ""));
    }
    // The commit comes last because the page was given path(), which may be a temporary name that
    // is gone after the rename. A failure on the page also leaves the target as it was.
    if (out) out->commit();
  }

 private:
  [[nodiscard]] origin where(place at) const { return {script_file_, at}; }

  // Once per statement: its traced operations come before its results.
  void heading(const statement<Key>& s) {
    // Statements are told apart by address. The calls for one statement must therefore pass the
    // same object, and the script must not move its statements during the run.
    if (headed_ == &s) return;
    headed_ = &s;
    page_->heading(html_text(script_file_) + ":" + std::to_string(s.at.line) + ": <code>" +
                   html_text(cut_short(s.text)) + "</code>");
  }

  // Runs `draw`, saying so while a large tree is drawn.
  template <class Draw>
  void draw_picture(const tree<Key>& t, Draw&& draw, const std::string& name) {
    // A tree of 99,999 nodes is drawn without a word; one of 100,000 is announced first.
    if (t.size() >= progress::threshold) report_->note("drawing " + name + ": " + std::to_string(t.size()) + " nodes");
    draw();
    report_->clear();
  }

  const options* options_;
  std::string script_file_;
  html_page* page_;
  progress* report_;
  bool main_drawn_ = false;
  const statement<Key>* headed_ = nullptr;
};

template <class Key>
void run_with(const options& o) {
  // Being local to this function, it erases its line while an exception unwinds, before run()
  // prints the error message.
  progress report;
  script<Key> s;
  if (o.script) {
    const std::string text = read_input(o.script->text, {command_line_name, o.script->at});
    s = parse_script<Key>(text, o.script->text == "-" ? stdin_name : o.script->text);
  } else {
    s = keys_script<Key>(o);
  }
  // Declared before the page so that it is destroyed after it. If anything below throws, page_file
  // has not been committed and its destructor removes the temporary file.
  std::optional<output> page_file;
  std::optional<html_page> page;
  if (o.html) {
    page_file.emplace(o.html->text, origin{command_line_name, o.html->at});
    page_file->write_with([&] { page.emplace(page_file->path()); });
  }
  run_steps<Key> out(o, s.file, page ? &*page : nullptr, report);
  interpreter<Key> sets(o.trace, report);
  if (page) {
    // Running the script writes headings and figures into the page, so a failed write during the
    // run must also be reported as an error of the page file.
    page_file->write_with([&] { sets.run(s, out); });
    page_file->write_with([&] { page->finish(); });
    page_file->commit();
  } else {
    sets.run(s, out);
  }
}

void report_error(const std::string& line) {
  const std::string text = line + "\n";
  // Nowhere is left to tell of a report that cannot be written.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

int run(int argc, const char* const* argv) {
  // This holds for the whole process and is not undone when run() returns.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const options o = parse_options(argc, argv);
    // Both return before any input is read. Help wins when both were asked for.
    if (o.help || o.version) {
      write_stdout(o.help ? help_text() : version_text(), {command_line_name, o.asked_at});
      return 0;
    }
    check_drawing_options(o.style);
    if (o.strings) {
      run_with<std::string>(o);
    } else {
      run_with<std::int64_t>(o);
    }
    return 0;
  } catch (const tool_error& e) {
    report_error(e.line());
  } catch (const std::bad_alloc&) {
    // This handler must stand before the one for std::exception, the base of bad_alloc, which
    // would otherwise take it. Neither error has a place of its own, so both are given as 1:1 of
    // the command line.
    report_error(std::string(command_line_name) + ":1:1: out of memory");
  } catch (const std::exception& e) {
    report_error(std::string(command_line_name) + ":1:1: " + e.what());
  }
  return 2;
}

}  // namespace joinery::tool
