#include "run.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "comparison.hpp"
#include "files.hpp"
#include "interpreter.hpp"
#include "keys.hpp"
#include "lexer.hpp"
#include "options.hpp"
#include "page.hpp"
#include "plan.hpp"
#include "script.hpp"
#include "steps.hpp"

namespace joinery::tool {

namespace {

// Keys listed in the heading of the keys' statement; the rest are cut.
constexpr std::size_t longest_heading = 120;

// The script that keys given without one make: the set "set" of those
// keys, drawn.
template <class Key>
script<Key> keys_script(const options& o) {
  script<Key> s;
  statement<Key> keys;
  keys.op = operation::keys;
  keys.results = {"set"};
  if (!o.keys.empty()) {
    s.file = command_line_name;
    keys.at = o.keys.front().at;
    keys.keys.reserve(o.keys.size());
    for (const argument& a : o.keys) keys.keys.push_back(read_key<Key>(a.text, {command_line_name, a.at}));
  } else {
    s.file = stdin_name;
    const std::string read = read_input("-", {command_line_name, {1, 1}});
    const std::string_view text = without_byte_order_mark(read);
    // Whitespace-separated words, each a key, with their places for errors.
    long line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == '\n') {
        ++line;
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
      keys.keys.push_back(read_key<Key>(text.substr(i, end - i), {stdin_name, at}));
      i = end;
    }
  }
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

template <class Key>
void run_with(const options& o) {
  progress report;
  script<Key> s;
  if (o.script) {
    const std::string text = read_input(o.script->text, {command_line_name, o.script->at});
    s = parse_script<Key>(text, o.script->text == "-" ? stdin_name : o.script->text);
  } else {
    s = keys_script<Key>(o);
  }
  // Every output is known and opened before the first statement runs.
  const output_plan plan = plan_outputs(s, o);
  process_outputs files;
  opened_outputs opened = open_outputs(plan, files);
  std::optional<html_page> page;
  const drawing::style own_style = style_under(o, o.scheme);
  if (o.compare) {
    page.emplace(*opened.page, comparison_legend(o.style, o.annotate_kept));
    // The draws' pictures as without the comparison, the page the
    // comparison's.
    drawing_steps<Key> draws(own_style, s.file, plan, opened, nullptr, report);
    comparison<Key>(*page, s.file, [&o](balance b) { return style_under(o, b); }).run(s, o.scheme, draws, report);
  } else {
    if (opened.page) page.emplace(*opened.page, versions_legend(own_style, o.scheme));
    drawing_steps<Key> shown(own_style, s.file, plan, opened, page ? &*page : nullptr, report);
    interpreter<Key>(operations_of<Key>(o.scheme), o.trace, report).run(s, shown);
  }
  if (page) {
    page->finish();
    opened.page->commit();
  }
}

void report_error(const std::string& line) {
  const std::string text = line + "\n";
  // Nowhere is left to tell of a report that cannot be written.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

int run(int argc, const char* const* argv) {
  // A closed pipe and a file-size limit are failures of a write, reported
  // as such, rather than deaths by a signal that would leave temporary
  // files behind.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const options o = parse_options(argc, argv);
    if (o.help || o.version) {
      write_stdout(o.help ? help_text() : version_text(), {command_line_name, o.asked_at});
      return 0;
    }
    if (o.strings) {
      run_with<std::string>(o);
    } else {
      run_with<std::int64_t>(o);
    }
    return 0;
  } catch (const tool_error& e) {
    report_error(e.line());
  } catch (const std::bad_alloc&) {
    report_error(std::string(command_line_name) + ":1:1: out of memory");
  } catch (const std::exception& e) {
    report_error(std::string(command_line_name) + ":1:1: " + e.what());
  }
  return 2;
}

}  // namespace joinery::tool
