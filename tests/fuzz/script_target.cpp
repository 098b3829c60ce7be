// The script language of joinery-draw: the input is a script, read with
// integer keys and again with string keys (as --strings reads it), by the
// tool's own parse_script and interpreter.
//
// Reading either succeeds or raises the tool's one error, a tool_error of
// one line whose place lies inside the script; nothing else may escape. A
// script read is run twice, plainly and with --trace, through a `steps`
// that checks each statement's sets against a model of its own (std::set,
// by name), that traced joins are given ordered trees, and that sets not
// made with `node` stay balanced; both runs must end alike, with the same
// sets record for record in shape. Then the whole tool runs it, as
// joinery-draw -f SCRIPT -o main.svg --html page.html --trace would, with
// its outputs kept in memory: the plan of the outputs refuses a conflict
// before anything runs, or the run ends as the traced run did, and every
// picture it writes is well-formed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <joinery/draw.hpp>
#include "harness.hpp"
#include "schemes.hpp"

#include "tool/interpreter.hpp"
#include "tool/keys.hpp"
#include "tool/options.hpp"
#include "tool/outputs.hpp"
#include "tool/page.hpp"
#include "tool/plan.hpp"
#include "tool/progress.hpp"
#include "tool/script.hpp"
#include "tool/steps.hpp"
#include "xml.hpp"

namespace joinery::fuzzing {
namespace {

constexpr const char* script_name = "fuzz.jd";

// The lengths of the script's lines, to check the places of errors: a
// line's last column is one past its last byte.
std::vector<std::size_t> line_lengths(std::string_view text) {
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lengths.push_back(i - start);
      start = i + 1;
    }
  }
  return lengths;
}

void require_sound_error(const tool::tool_error& e, std::string_view text, const char* when) {
  const std::string& line = e.line();
  require(e.file() == script_name, std::string(when) + ": an error names another file: " + line);
  require(!e.message().empty(), std::string(when) + ": an error without a message");
  require(std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
          std::string(when) + ": an error of more than one line, or with control bytes: " + line);
  const std::vector<std::size_t> lengths = line_lengths(text);
  const tool::place at = e.at();
  require(at.line >= 1 && static_cast<std::size_t>(at.line) <= lengths.size(),
          std::string(when) + ": an error on a line the script does not have: " + line);
  require(at.column >= 1 && static_cast<std::size_t>(at.column) <= lengths[static_cast<std::size_t>(at.line) - 1] + 1,
          std::string(when) + ": an error past the end of its line: " + line);
}

// The sets a script names, as std::set, and whether each is balanced.
template <class Key>
struct named_model {
  std::set<Key> keys;
  bool balanced = true;
};

// The script runs under AVL, whose trees the model checks. A set of no
// scheme is the empty tree.
template <class Key>
const tree<Key>& avl_tree(const tool::scheme_set<Key>& s) {
  static const tree<Key> none;
  return s.has_scheme() ? s.template as<tree<Key>>() : none;
}

template <class Key>
class model_steps final : public tool::steps<Key> {
 public:
  void assigned(const tool::statement<Key>& s, const std::vector<tool::named_set<Key>>& results,
                const tool::scheme_set<Key>& before_set) override {
    const tree<Key>& before = avl_tree(before_set);
    const std::vector<named_model<Key>> want = expected(s);
    require(results.size() == want.size(), "a statement set " + std::to_string(results.size()) + " names");
    using tool::operation;
    const bool changes = s.op != operation::keys && s.op != operation::shape && s.op != operation::copy;
    require(before.get() == (changes ? sets_.at(s.operands[0]).get() : nullptr),
            "the set a statement changed is not its first operand");
    for (std::size_t i = 0; i < results.size(); ++i) {
      require(results[i].name == s.results[i], "a result under another name");
      const tree<Key>& result = avl_tree(results[i].set);
      check(result, want[i], "'" + s.text + "'");
      if (s.op == tool::operation::copy) {
        require(result.get() == sets_.at(s.operands[0]).get(), "a copy is not the set itself");
      }
      if (s.op == tool::operation::shape) require(result.get() == s.shape.get(), "node made another tree");
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
      models_[results[i].name] = want[i];
      sets_[results[i].name] = avl_tree(results[i].set);
    }
  }

  void traced(const tool::statement<Key>& s, const std::string& what,
              const std::vector<tool::join_call<Key>>& calls) override {
    require(!what.empty(), "a traced operation without a name");
    for (const tool::join_call<Key>& given : calls) {
      const avl_call call{avl_tree(given.left), given.key, avl_tree(given.right), avl_tree(given.result)};
      require(!call.left || call.left.max() < call.key, "'" + s.text + "': a join given a left tree not below its key");
      require(!call.right || call.key < call.right.min(),
              "'" + s.text + "': a join given a right tree not above its key");
      require(call.result.size() == call.left.size() + 1 + call.right.size(), "a join lost or made keys");
    }
    ++traced_;
  }

  void drawn(const tool::statement<Key>& s, const tool::scheme_set<Key>& drawn_set) override {
    const auto found = sets_.find(s.operands[0]);
    require(found != sets_.end() && found->second.get() == avl_tree(drawn_set).get(),
            "'" + s.text + "' was given another set than its name's");
  }

  [[nodiscard]] const std::map<std::string, tree<Key>>& sets() const noexcept { return sets_; }
  [[nodiscard]] std::size_t traced_count() const noexcept { return traced_; }

 private:
  struct avl_call {
    const tree<Key>& left;
    const Key& key;
    const tree<Key>& right;
    const tree<Key>& result;
  };

  static void check(const tree<Key>& t, const named_model<Key>& want, const std::string& what) {
    std::vector<Key> keys;
    const std::string f = tree_fault<avl>(t, want.balanced, std::less<Key>{}, keys);
    require(f.empty(), what + ": " + f);
    require(std::equal(keys.begin(), keys.end(), want.keys.begin(), want.keys.end()),
            what + ": keys differ from the model");
  }

  const named_model<Key>& operand(const tool::statement<Key>& s, std::size_t i) const {
    return models_.at(s.operands[i]);
  }

  std::vector<named_model<Key>> expected(const tool::statement<Key>& s) const {
    using tool::operation;
    switch (s.op) {
      case operation::keys:
        return {{std::set<Key>(s.keys.begin(), s.keys.end()), true}};
      case operation::shape: {
        // The shape's keys increase from left to right, as the parser checks.
        std::vector<Key> keys;
        const std::string f = tree_fault<avl>(s.shape, false, std::less<Key>{}, keys);
        require(f.empty(), "node parsed a shape that is no search tree: " + f);
        return {
            {std::set<Key>(keys.begin(), keys.end()), tree_fault<avl>(s.shape, true, std::less<Key>{}, keys) == ""}};
      }
      case operation::copy:
        return {operand(s, 0)};
      case operation::add:
      case operation::remove: {
        named_model<Key> m = operand(s, 0);
        for (const Key& k : s.keys) {
          if (s.op == operation::add) {
            m.keys.insert(k);
          } else {
            m.keys.erase(k);
          }
        }
        return {m};
      }
      case operation::union_:
      case operation::inter:
      case operation::diff: {
        const named_model<Key>& a = operand(s, 0);
        const named_model<Key>& b = operand(s, 1);
        named_model<Key> m;
        m.balanced = a.balanced && b.balanced;
        auto out = std::inserter(m.keys, m.keys.end());
        if (s.op == operation::union_) {
          std::set_union(a.keys.begin(), a.keys.end(), b.keys.begin(), b.keys.end(), out);
        } else if (s.op == operation::inter) {
          std::set_intersection(a.keys.begin(), a.keys.end(), b.keys.begin(), b.keys.end(), out);
        } else {
          std::set_difference(a.keys.begin(), a.keys.end(), b.keys.begin(), b.keys.end(), out);
        }
        return {m};
      }
      case operation::split: {
        const named_model<Key>& a = operand(s, 0);
        const Key& k = s.keys.at(0);
        return {{std::set<Key>(a.keys.begin(), a.keys.lower_bound(k)), a.balanced},
                {std::set<Key>(a.keys.upper_bound(k), a.keys.end()), a.balanced}};
      }
      case operation::partition: {
        named_model<Key> pass;
        named_model<Key> fail;
        for (const Key& k : operand(s, 0).keys) {
          bool passes = false;
          if (s.test == tool::test_kind::below) {
            passes = k < s.keys.at(0);
          } else if constexpr (tool::integer_keys<Key>) {
            passes = ((k & 1) == 0) == (s.test == tool::test_kind::even);
          } else {
            fault("even or odd on string keys");
          }
          (passes ? pass : fail).keys.insert(k);
        }
        return {pass, fail};
      }
      case operation::draw:
        break;
    }
    fault("a draw statement set names");
  }

  std::map<std::string, named_model<Key>> models_;
  std::map<std::string, tree<Key>> sets_;
  std::size_t traced_ = 0;
};

// Whether two trees have one shape, with the same keys.
template <class Key>
bool same_shape(const tree<Key>& a, const tree<Key>& b) {
  std::vector<std::pair<const tree<Key>*, const tree<Key>*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->empty() != y->empty()) return false;
    if (x->empty() || x->get() == y->get()) continue;
    if ((*x)->key != (*y)->key) return false;
    pending.emplace_back(&(*x)->left, &(*y)->left);
    pending.emplace_back(&(*x)->right, &(*y)->right);
  }
  return true;
}

// Outputs kept in memory, as a program without files would have them:
// what each target holds once committed.
class memory_outputs final : public tool::outputs {
 public:
  std::unique_ptr<tool::output> open(const tool::target& t) override {
    struct kept final : tool::output {
      kept(std::map<std::string, std::string>& into, std::string name) : into_(&into), name_(std::move(name)) {}
      void write(std::string_view bytes) override { text_ += bytes; }
      void commit() override { (*into_)[name_] = text_; }
      std::map<std::string, std::string>* into_;
      std::string name_;
      std::string text_;
    };
    return std::make_unique<kept>(committed, t.name);
  }
  std::map<std::string, std::string> committed;
};

// The whole tool on the script, its outputs in memory: the line of its
// error, or "" when it ran to the end; nothing when the plan refused it.
template <class Key>
std::optional<std::string> whole_run(std::string_view text, const tool::script<Key>& s) {
  const char* argv[] = {"joinery-draw", "-f",        script_name, "-o",       "main.svg",
                        "--html",       "page.html", "--trace",   "--strings"};
  const int argc = tool::integer_keys<Key> ? 8 : 9;
  const tool::options o = tool::parse_options(argc, argv);
  tool::output_plan plan;
  try {
    plan = tool::plan_outputs(s, o);
  } catch (const tool::tool_error& e) {
    require_sound_error(e, text, "planning");
    return std::nullopt;
  }
  memory_outputs memory;
  tool::opened_outputs opened = tool::open_outputs(plan, memory);
  const drawing::style style = tool::style_under(o, tool::balance::avl);
  tool::html_page page(*opened.page, tool::versions_legend(style, tool::balance::avl));
  tool::progress quiet(-1);
  tool::drawing_steps<Key> shown(style, s.file, plan, opened, &page, quiet);
  std::string failure;
  try {
    tool::interpreter<Key>(tool::avl_operations<Key>(), o.trace, quiet).run(s, shown);
    page.finish();
    opened.page->commit();
  } catch (const tool::tool_error& e) {
    require_sound_error(e, text, "drawing");
    failure = e.line();
  }
  for (const auto& [name, document] : memory.committed) {
    if (name == "page.html") {
      require(document.starts_with(drawing::html_log_header) && document.ends_with(drawing::html_log_footer),
              "the page is cut short");
    } else if (xml_available()) {
      const xml_reading read = read_xml(document);
      require(read.well_formed, "the picture " + name + " is not well-formed: " + read.error);
    }
  }
  require(failure.empty() == (memory.committed.count("page.html") != 0), "a page committed by a failed run");
  return failure;
}

template <class Key>
void run_as(std::string_view text) {
  tool::script<Key> s;
  try {
    s = tool::parse_script<Key>(text, script_name);
  } catch (const tool::tool_error& e) {
    require_sound_error(e, text, "reading");
    return;
  }
  tool::progress report(-1);
  std::string failures[2];
  model_steps<Key> steps[2];
  const tool::scheme_operations<Key>& avl = tool::avl_operations<Key>();
  tool::interpreter<Key> runs[2] = {tool::interpreter<Key>(avl, false, report),
                                    tool::interpreter<Key>(avl, true, report)};
  for (int traced = 0; traced < 2; ++traced) {
    try {
      runs[traced].run(s, steps[traced]);
    } catch (const tool::tool_error& e) {
      require_sound_error(e, text, "running");
      failures[traced] = e.line();
    }
  }
  require(failures[0] == failures[1], "a run and its trace end apart: '" + failures[0] + "', '" + failures[1] + "'");
  require(steps[0].traced_count() == 0, "a run without --trace traced");
  if (const std::optional<std::string> drawn = whole_run<Key>(text, s)) {
    require(*drawn == failures[1],
            "the tool ends otherwise than its interpreter: '" + *drawn + "', '" + failures[1] + "'");
  }
  const auto& plain = runs[0].sets();
  const auto& traced = runs[1].sets();
  require(plain.size() == traced.size(), "a run and its trace name other sets");
  for (const auto& [name, set] : plain) {
    const auto other = traced.find(name);
    require(other != traced.end() && same_shape(avl_tree(set), avl_tree(other->second)),
            "a run and its trace make " + name + " in different shapes");
  }
}

}  // namespace
}  // namespace joinery::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  joinery::fuzzing::run_as<std::int64_t>(text);
  joinery::fuzzing::run_as<std::string>(text);
  return 0;
}
