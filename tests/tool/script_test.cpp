// Scripts and what they make: the sets each statement sets, in the (L k R)
// notation, what it draws and traces, and the error lines of scripts that
// are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "shape.hpp"
#include "tool/interpreter.hpp"
#include "tool/keys.hpp"
#include "tool/options.hpp"
#include "tool/page.hpp"
#include "tool/pictures.hpp"
#include "tool/plan.hpp"
#include "tool/script.hpp"
#include "tool/sets.hpp"
#include "tool/steps.hpp"
#include "tree/red_black/red_black.hpp"
#include "tree/treap/treap.hpp"
#include "tree/weight_balanced/weight_balanced.hpp"

namespace joinery::tool::script_test {
namespace {

template <class Key, class Balance>
using tree_under = tree<Key, std::compare_three_way, pooled, Balance>;

// The (L k R) notation, with keys as their labels: integers and strings.
template <class Key, class Compare, class Storage, class Balance>
std::string shape_of(const tree<Key, Compare, Storage, Balance>& t) {
  if (!t) return ".";
  if (!t->left && !t->right) return key_label(t->key);
  return "(" + shape_of(t->left) + " " + key_label(t->key) + " " + shape_of(t->right) + ")";
}

// `f` of the tree that a set of a script holds, as the type of its scheme.
template <class Key, class F>
decltype(auto) with_tree(const scheme_set<Key>& t, F&& f) {
  if (!t.has_scheme()) return f(tree<Key>());
  switch (t.operations().scheme()) {
    case balance::weight_balanced:
      return f(t.template as<tree_under<Key, weight_balanced>>());
    case balance::red_black:
      return f(t.template as<tree_under<Key, red_black>>());
    case balance::treap:
      return f(t.template as<tree_under<Key, treap>>());
    case balance::avl:
      break;
  }
  return f(t.template as<tree<Key>>());
}

template <class Key>
std::string shape_of(const scheme_set<Key>& t) {
  return with_tree(t, [](const auto& typed) { return shape_of(typed); });
}

// Notes what each statement shows, one entry a step: "name=shape",
// "draw name [file]" and "trace what: n joins".
template <class Key>
class recorded final : public steps<Key> {
 public:
  void assigned(const statement<Key>&, const std::vector<named_set<Key>>& results, const scheme_set<Key>&) override {
    for (const named_set<Key>& r : results) note(r.name + "=" + shape_of(r.set));
  }
  void traced(const statement<Key>&, const std::string& what, const std::vector<join_call<Key>>& calls) override {
    note("trace " + what + ": " + std::to_string(calls.size()) + " joins");
  }
  void drawn(const statement<Key>& s, const scheme_set<Key>& t) override {
    note("draw " + shape_of(t) + (s.file ? " " + *s.file : ""));
  }

  // Grows over the whole run, so a fresh object is needed for each script whose text is to be
  // compared.
  std::string text;

 private:
  // The separator goes before every entry but the first. A script with no statements therefore
  // leaves the text empty, as the blank and comment-only rows expect.
  void note(const std::string& entry) { text += (text.empty() ? "" : "; ") + entry; }
};

template <class Key>
std::string outcome(const std::string& text, bool trace = false, balance b = balance::avl) {
  try {
    const script<Key> s = parse_script<Key>(text, "s.jd");
    progress quiet(-1);
    interpreter<Key> sets(operations_of<Key>(b), trace, quiet);
    recorded<Key> out;
    sets.run(s, out);
    return out.text;
  } catch (const tool_error& e) {
    return e.line();
  }
}

// One case of a parameterized suite. The name becomes part of the test's name, so within a suite
// it must be unique and made of letters, digits and underscores. The script is a std::string
// because one row builds its text at run time.
struct row {
  const char* name;
  std::string script;
  const char* expected;
};

class IntegerScripts : public ::testing::TestWithParam<row> {};

TEST_P(IntegerScripts, MakeTheseSets) { EXPECT_EQ(outcome<std::int64_t>(GetParam().script), GetParam().expected); }

// The expected shapes depend on the order of insertion. In [5 3 8 1 4] the last key, 4, parts the
// others into (. 1 3) and (. 5 8), which are equally high, so 4 ends at the top; the same keys in
// ascending order give (1 3 (4 5 8)). A node shape is kept as written, even a chain, but adding 5
// to the chain 1 to 4 gives the balanced ((. 1 2) 3 (4 5 .)). Setting a again leaves b, which
// named the old set, at (1 2 .).
INSTANTIATE_TEST_SUITE_P(
    Rows, IntegerScripts,
    ::testing::Values(
        row{"empty_script", "", ""}, row{"blank_lines_and_comments", "\n  # nothing\n\t\n", ""},
        row{"list_inserted_in_order", "a = [1 2 3]", "a=(1 2 3)"},
        row{"insertion_order_shapes_the_tree", "a = [5 3 8 1 4]\nb = [1 3 4 5 8]",
            "a=((. 1 3) 4 (. 5 8)); b=(1 3 (4 5 8))"},
        row{"repeats_change_nothing", "a = [2 1 2 2 1]", "a=(. 1 2)"}, row{"empty_list", "e = []", "e=."},
        row{"negative_and_large_keys", "a = [-9223372036854775808 0 9223372036854775807]",
            "a=(-9223372036854775808 0 9223372036854775807)"},
        row{"shape_as_written", "c = node ((1 2 3) 4 (. 5 6))", "c=((1 2 3) 4 (. 5 6))"},
        row{"chain_shape", "c = node (. 1 (. 2 (. 3 4)))", "c=(. 1 (. 2 (. 3 4)))"},
        row{"empty_shape", "c = node .", "c=."},
        row{"add_and_remove_several", "a = [1 2 3]\nb = add a 4 5\nc = remove b 2 9",
            "a=(1 2 3); b=(1 2 (3 4 5)); c=((. 1 3) 4 5)"},
        row{"union_inter_diff", "a = [1 2 3 4]\nb = [3 4 5 6]\nu = union a b\ni = inter a b\nd = diff a b",
            "a=(1 2 (3 4 .)); b=(3 4 (5 6 .)); u=((1 2 3) 4 (5 6 .)); i=(3 4 .); d=(1 2 .)"},
        row{"split_at_a_key", "a = [1 2 3 4 5]\nl r = split a 3", "a=(1 2 (3 4 5)); l=(1 2 .); r=(. 4 5)"},
        row{"split_at_an_absent_key", "a = [1 2 4 5]\nl r = split a 3", "a=(1 2 (4 5 .)); l=(1 2 .); r=(4 5 .)"},
        row{"partition_even_odd", "a = [1 2 3 4 5 -3]\ne o = partition a even\no2 e2 = partition a odd",
            "a=((. -3 1) 2 (3 4 5)); e=(2 4 .); o=(-3 1 (3 5 .)); o2=(-3 1 (3 5 .)); e2=(2 4 .)"},
        row{"partition_below", "a = [1 2 3 4 5]\nlo hi = partition a below 3",
            "a=(1 2 (3 4 5)); lo=(1 2 .); hi=(3 4 5)"},
        row{"unbalanced_sets_work_with_the_algebra", "c = node (. 1 (. 2 (. 3 4)))\nd = add c 5\nu = union c d",
            "c=(. 1 (. 2 (. 3 4))); d=((. 1 2) 3 (4 5 .)); u=((. 1 2) 3 (4 5 .))"},
        row{"a_name_for_the_same_set", "a = [1 2]\nb = a\na = add a 3", "a=(1 2 .); b=(1 2 .); a=(1 2 3)"},
        row{"draw_with_and_without_file", "a = [1 2]\ndraw a\ndraw a \"my tree.svg\"",
            "a=(1 2 .); draw (1 2 .); draw (1 2 .) my tree.svg"},
        row{"names_and_comments", "_x9 = [7] # seven\ndraw _x9 x.svg # and draw it", "_x9=7; draw 7 x.svg"}),
    [](const auto& r) { return std::string(r.param.name); });

// Runs with tracing on, where the trace entries of a statement come before the entry of the set it
// makes.
class TracedScripts : public ::testing::TestWithParam<row> {};

TEST_P(TracedScripts, ShowEveryJoin) { EXPECT_EQ(outcome<std::int64_t>(GetParam().script, true), GetParam().expected); }

// The counts follow the path of each split. Adding 4 to (1 2 3) passes 2 and 3, which takes a join
// for each on the way back, and the join around 4 makes three. Splitting (1 2 (3 4 5)) at 4 passes
// only 2, so it takes one. Removing 2 from (1 2 3) finds it at the root, and one join puts the
// halves together again. An add of several keys is traced once for each key.
INSTANTIATE_TEST_SUITE_P(
    Rows, TracedScripts,
    ::testing::Values(
        row{"lists_and_shapes_are_not_traced", "a = [1 2 3]\nc = node (1 2 .)", "a=(1 2 3); c=(1 2 .)"},
        row{"add_each_key", "a = [1 2 3]\nb = add a 4 0",
            "a=(1 2 3); trace add 4 to a: 3 joins; trace add 0 to a: 3 joins; b=((. 0 1) 2 (3 4 .))"},
        row{"split", "a = [1 2 3 4 5]\nl r = split a 4",
            "a=(1 2 (3 4 5)); trace split a at 4: 1 joins; l=(1 2 3); r=5"},
        row{"union", "a = [1 2]\nb = [3]\nu = union a b", "a=(1 2 .); b=3; trace union a b: 2 joins; u=(1 2 3)"},
        row{"remove", "a = [1 2 3]\nb = remove a 2", "a=(1 2 3); trace remove 2 from a: 1 joins; b=(. 1 3)"}),
    [](const auto& r) { return std::string(r.param.name); });

// The same language with strings for keys, where a word that looks like a number is still a word.
class StringScripts : public ::testing::TestWithParam<row> {};

TEST_P(StringScripts, MakeTheseSets) { EXPECT_EQ(outcome<std::string>(GetParam().script), GetParam().expected); }

// Byte order puts capitals before small letters, so Zebra comes first. It also puts "10" before
// "5" and "5" before "9", which is why the partition below 5 yields 10 on one side and 9 on the
// other. Labels print without the quotes and escapes of the script, so a key may itself contain
// spaces or parentheses.
INSTANTIATE_TEST_SUITE_P(
    Rows, StringScripts,
    ::testing::Values(row{"words_in_byte_order", "f = [pear apple fig Zebra]", "f=((. Zebra apple) fig pear)"},
                      row{"quoted_words", "f = [\"new york\" \"a \\\"b\\\"\" \"(x)\" \"\"]",
                          "f=((.  (x)) a \"b\" new york)"},
                      row{"numbers_are_words", "f = [10 9]\nl r = partition f below 5", "f=(10 9 .); l=10; r=9"},
                      row{"shapes_of_words", "t = node (apple fig pear)", "t=(apple fig pear)"}),
    [](const auto& r) { return std::string(r.param.name); });

// Each row expects the full error line: file, line, column and message, with lines and columns
// counted from 1.
class RefusedScripts : public ::testing::TestWithParam<row> {};

TEST_P(RefusedScripts, StopAtTheFirstError) {
  EXPECT_EQ(outcome<std::int64_t>(GetParam().script), GetParam().expected);
}

// The column is where the offending word starts. An unclosed bracket or parenthesis is reported
// where it was opened, and a missing word just past the end of the line: "b = add a" has nine
// characters, so the error is at column 10. A list does not run on to the next line. The overlong
// key has 101 digits and would also be out of range, so its row fixes that the length is checked
// first. 9223372036854775808 is one more than the largest 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedScripts,
    ::testing::Values(
        row{"unknown_name", "a = [1]\nb = union a c", "s.jd:2:13: unknown name 'c'"},
        row{"name_read_before_set", "b = add b 1", "s.jd:1:9: unknown name 'b'"},
        row{"bad_number", "a = [1 2x 3]", "s.jd:1:8: bad number: '2x'"},
        row{"number_out_of_range", "a = [9223372036854775808]", "s.jd:1:6: number out of range: '9223372036854775808'"},
        row{"key_too_long", "a = [1" + std::string(100, '0') + "]", "s.jd:1:6: key too long: 101 bytes, at most 100"},
        row{"unclosed_parenthesis", "c = node ((1 2 3) 4 5", "s.jd:1:10: unbalanced parenthesis: '(' is never closed"},
        row{"parenthesis_closing_nothing", "c = node (1 2 3))",
            "s.jd:1:17: unbalanced parenthesis: ')' closes nothing"},
        row{"unclosed_bracket", "a = [1 2\nb = [3]", "s.jd:1:5: unbalanced bracket: '[' is never closed"},
        row{"shape_out_of_order", "c = node ((1 2 3) 2 5)",
            "s.jd:1:19: shape out of order: '2' comes after '3', and a shape's keys increase from left to right"},
        row{"shape_missing_key", "c = node (1 . 3)",
            "s.jd:1:13: expected the key of the node opened at column 10, found '.'"},
        row{"keyword_as_name", "draw = [1]", "s.jd:1:1: 'draw' is a keyword, not a name"},
        row{"not_a_name", "1a = [1]", "s.jd:1:1: expected a name, found '1a'"},
        row{"missing_equals", "a b [1]", "s.jd:1:5: expected '=', found '['"},
        row{"two_names_one_set", "a = [1]\nb c = add a 2",
            "s.jd:2:5: two names take a split or a partition, and add makes one set"},
        row{"split_needs_two_names", "a = [1]\nb = split a 1",
            "s.jd:2:5: split makes two sets: write two names before '='"},
        row{"same_name_twice", "a = [1]\nb b = split a 1", "s.jd:2:3: the two names are the same: 'b'"},
        row{"unknown_test", "a = [1]\nb c = partition a prime",
            "s.jd:2:19: expected a test (even, odd or below KEY), found 'prime'"},
        row{"add_without_keys", "a = [1]\nb = add a", "s.jd:2:10: expected a key, found the end of the line"},
        row{"trailing_words", "a = [1]\nb = union a a a", "s.jd:2:15: unexpected 'a' after the statement"},
        row{"keyword_as_operation", "a = even", "s.jd:1:5: 'even' is no operation that makes a set"},
        row{"unterminated_string", "a = [\"x]", "s.jd:1:6: unterminated string: no closing '\"'"},
        row{"unknown_escape", "a = [\"x\\n\"]", "s.jd:1:9: unknown escape in a string: only \\\" and \\\\ are known"},
        row{"draw_needs_a_name", "draw", "s.jd:1:5: expected a name, found the end of the line"},
        row{"errors_come_before_any_statement_runs", "a = [1]\ndraw a a.svg\nb = [x]", "s.jd:3:6: bad number: 'x'"}),
    [](const auto& r) { return std::string(r.param.name); });

TEST(RefusedScripts, EvenAndOddNeedIntegers) {
  EXPECT_EQ(outcome<std::string>("a = [x]\nb c = partition a even"),
            "s.jd:2:19: 'even' needs integer keys, and --strings makes them strings");
}

// A chain far deeper than any recursion could follow is read from its
// parentheses, and released, without overflowing the stack.
TEST(Shapes, AChainOfAMillionIsReadWithoutRecursion) {
  constexpr int n = 1'000'000;
  std::string text = "c = node ";
  // Each step opens a node whose left side is empty and leaves its right side to the next step.
  // With n = 4 the finished text would be "c = node (. 1 (. 2 (. 3 4)))": three parentheses opened
  // here and three closed below, with the last key as a leaf.
  for (int k = 1; k < n; ++k) text += "(. " + std::to_string(k) + " ";
  text += std::to_string(n);
  text += std::string(n - 1, ')');
  // The script is only parsed, not run, so the shape is read from the statement itself.
  const script<std::int64_t> s = parse_script<std::int64_t>(text, "chain.jd");
  // An assertion and not an expectation, because the lines below index the first statement.
  ASSERT_EQ(s.statements.size(), 1u);
  // A height equal to the number of keys means that every level holds a single node, so the chain
  // was not balanced on the way in.
  EXPECT_EQ(height(s.statements[0].shape), n);
  EXPECT_EQ(s.statements[0].shape.size(), static_cast<std::size_t>(n));
}

// Random scripts against std::set, under every scheme: every set a
// statement makes holds the keys the model says, and under AVL those not
// built with node are AVL trees; the traced forms give the very same shapes
// as the plain ones.
class Model : public ::testing::TestWithParam<balance> {};

TEST_P(Model, RandomScriptsMakeTheModelsSets) {
  std::mt19937 random(20'260'101);
  const auto key = [&] { return std::to_string(static_cast<int>(random() % 40) - 10); };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::set<std::int64_t>> model;
    std::string text;
    const auto name = [](std::size_t i) { return "s" + std::to_string(i); };
    const auto any = [&] { return random() % model.size(); };
    for (int line = 0; line < 12; ++line) {
      const auto choice = model.empty() ? 0 : random() % 7;
      std::set<std::int64_t> made;
      std::string statement;
      if (choice == 0) {
        statement = "[";
        for (auto i = random() % 12; i > 0; --i) {
          const std::string k = key();
          statement += " " + k;
          made.insert(std::stoll(k));
        }
        statement += " ]";
      } else if (choice == 1 || choice == 2) {
        const std::size_t from = any();
        made = model[from];
        const std::string k = key();
        statement = (choice == 1 ? "add " : "remove ") + name(from) + " " + k;
        if (choice == 1) {
          made.insert(std::stoll(k));
        } else {
          made.erase(std::stoll(k));
        }
      } else if (choice <= 5) {
        const std::size_t a = any();
        const std::size_t b = any();
        const char* op = choice == 3 ? "union" : choice == 4 ? "inter" : "diff";
        statement = std::string(op) + " " + name(a) + " " + name(b);
        for (const std::int64_t k : model[a]) {
          if (choice != 4 || model[b].count(k) != 0) {
            if (choice != 5 || model[b].count(k) == 0) made.insert(k);
          }
        }
        if (choice == 3) made.insert(model[b].begin(), model[b].end());
      } else {
        const std::size_t from = any();
        const std::string k = key();
        statement = "split " + name(from) + " " + k;
        std::set<std::int64_t> above;
        for (const std::int64_t x : model[from]) {
          if (x < std::stoll(k)) made.insert(x);
          if (x > std::stoll(k)) above.insert(x);
        }
        text += name(model.size()) + " " + name(model.size() + 1) + " = " + statement + "\n";
        model.push_back(made);
        model.push_back(above);
        continue;
      }
      text += name(model.size()) + " = " + statement + "\n";
      model.push_back(made);
    }
    const script<std::int64_t> s = parse_script<std::int64_t>(text, "model.jd");
    progress quiet(-1);
    const scheme_operations<std::int64_t>& scheme = operations_of<std::int64_t>(GetParam());
    interpreter<std::int64_t> plain(scheme, false, quiet);
    interpreter<std::int64_t> traced(scheme, true, quiet);
    recorded<std::int64_t> plain_out;
    recorded<std::int64_t> traced_out;
    plain.run(s, plain_out);
    traced.run(s, traced_out);
    for (std::size_t i = 0; i < model.size(); ++i) {
      const scheme_set<std::int64_t>& t = plain.sets().at(name(i));
      EXPECT_EQ(t.operations().scheme(), GetParam());
      EXPECT_EQ(with_tree(t, [](const auto& typed) { return elements(typed); }),
                std::vector<std::int64_t>(model[i].begin(), model[i].end()))
          << text << name(i);
      if (GetParam() == balance::avl) {
        const testing::verdict v = testing::verify(t.as<tree<std::int64_t>>());
        EXPECT_EQ(v.fault, "") << text << name(i);
      }
      EXPECT_EQ(shape_of(t), shape_of(traced.sets().at(name(i)))) << text << name(i);
    }
  }
}

const auto scheme_name = [](const auto& row) {
  std::string name(balance_option(row.param));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
};

INSTANTIATE_TEST_SUITE_P(Schemes, Model, ::testing::ValuesIn(every_balance), scheme_name);

// Under every scheme, each recorded join is the scheme's join of its
// inputs, and the recursion's last join gives the operation's result.
class Trace : public ::testing::TestWithParam<balance> {};

TEST_P(Trace, EachJoinIsTheSchemesJoinOfItsInputs) {
  const script<std::int64_t> s =
      parse_script<std::int64_t>("a = [1 5 9 13 17 21 25 29]\nb = [3 7 11 15 19 23]\nu = union a b", "u.jd");
  struct joins final : steps<std::int64_t> {
    void assigned(const statement<std::int64_t>&, const std::vector<named_set<std::int64_t>>& r,
                  const scheme_set<std::int64_t>&) override {
      last = r.back().set;
    }
    void traced(const statement<std::int64_t>&, const std::string&,
                const std::vector<join_call<std::int64_t>>& c) override {
      calls = c;
    }
    void drawn(const statement<std::int64_t>&, const scheme_set<std::int64_t>&) override {}
    std::vector<join_call<std::int64_t>> calls;
    scheme_set<std::int64_t> last;
  } out;
  progress quiet(-1);
  interpreter<std::int64_t> sets(operations_of<std::int64_t>(GetParam()), true, quiet);
  sets.run(s, out);
  ASSERT_FALSE(out.calls.empty());
  for (const join_call<std::int64_t>& call : out.calls) {
    with_tree(call.result, [&](const auto& result) {
      using tree_type = std::remove_cvref_t<decltype(result)>;
      const tree_type joined =
          tree_type::balance_type::join(call.left.as<tree_type>(), call.key, call.right.as<tree_type>());
      EXPECT_EQ(shape_of(result), shape_of(joined));
    });
  }
  const auto root = [](const scheme_set<std::int64_t>& t) {
    return with_tree(t, [](const auto& typed) { return static_cast<const void*>(typed.get()); });
  };
  EXPECT_EQ(root(out.calls.back().result), root(out.last));
  with_tree(out.last, [&](const auto& u) {
    using tree_type = std::remove_cvref_t<decltype(u)>;
    EXPECT_EQ(shape_of(u), shape_of(union_(sets.sets().at("a").as<tree_type>(), sets.sets().at("b").as<tree_type>())));
  });
}

INSTANTIATE_TEST_SUITE_P(Schemes, Trace, ::testing::ValuesIn(every_balance), scheme_name);

// A chain far deeper than any recursion could follow is made under every
// scheme as written, with node, and released.
TEST(Shapes, AChainIsMadeUnderEverySchemeWithoutRecursion) {
  constexpr int n = 200'000;
  tree<std::int64_t> chain;
  for (int k = n; k > 0; --k) chain = node(tree<std::int64_t>(), std::int64_t{k}, std::move(chain));
  for (const balance b : every_balance) {
    const scheme_set<std::int64_t> made = operations_of<std::int64_t>(b).of_shape(chain);
    EXPECT_EQ(made.size(), static_cast<std::size_t>(n)) << balance_option(b);
    EXPECT_EQ(made.height(), n) << balance_option(b);
  }
}

// Outputs that keep what is written in memory, as a program without files
// would: what each target holds once committed.
class kept_outputs final : public outputs {
 public:
  std::unique_ptr<output> open(const target& t) override {
    struct kept final : output {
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

// A whole run with its outputs in memory: each picture is the library's
// drawing of its set in the tool's style, and the page holds each one.
TEST(Steps, DrawOntoOutputsOfTheProgramsOwn) {
  const char* argv[] = {"joinery-draw", "-f", "s.jd", "-o", "main.svg", "--html", "page.html"};
  const options o = parse_options(7, argv);
  const script<std::int64_t> s = parse_script<std::int64_t>("a = [5 3 8]\ndraw a a.svg\nb = add a 1\ndraw b", "s.jd");
  const output_plan plan = plan_outputs(s, o);
  kept_outputs memory;
  opened_outputs opened = open_outputs(plan, memory);
  std::optional<html_page> page;
  page.emplace(*opened.page, versions_legend(o.style, balance::avl));
  progress quiet(-1);
  drawing_steps<std::int64_t> shown(o.style, s.file, plan, opened, &*page, quiet);
  interpreter<std::int64_t>(operations_of<std::int64_t>(balance::avl), false, quiet).run(s, shown);
  page->finish();
  opened.page->commit();

  const auto drawn = [&](const tree<std::int64_t>& t) {
    std::string document;
    pictures::string_sink sink(document);
    draw_set(sink, o.style, t);
    return document;
  };
  const tree<std::int64_t> a = add(8, add(3, add(5, tree<std::int64_t>())));
  ASSERT_EQ(memory.committed.size(), 3u);
  EXPECT_EQ(memory.committed.at("a.svg"), drawn(a));
  EXPECT_EQ(memory.committed.at("main.svg"), drawn(add(1, a)));
  const std::string& html = memory.committed.at("page.html");
  EXPECT_TRUE(html.starts_with(drawing::html_log_header));
  EXPECT_TRUE(html.ends_with(drawing::html_log_footer));
  EXPECT_NE(html.find(", written to main.svg"), std::string::npos);
}

}  // namespace
}  // namespace joinery::tool::script_test
