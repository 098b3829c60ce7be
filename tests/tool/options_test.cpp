#include "tool/options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace joinery::tool::options_test {
namespace {

// Reads `words` as the arguments after the program's name.
options read(const std::vector<std::string>& words) {
  // Element 0 stands for the program's name and takes no part in the columns: the first word
  // starts at column 1.
  std::vector<const char*> argv = {"joinery-draw"};
  // Only pointers are stored, so `words` has to outlive the parse. No null entry follows the last
  // one, unlike in main's argv; the count alone marks the end.
  for (const std::string& w : words) argv.push_back(w.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

// Gives the error line for `words`, or "no error" when they parse, so a row that is wrongly
// accepted fails with a readable difference. An exception of another type passes through and fails
// the test.
std::string error_of(const std::vector<std::string>& words) {
  try {
    (void)read(words);
  } catch (const tool_error& e) {
    return e.line();
  }
  return "no error";
}

// What a test row states of the options read: each field that is set.
std::string summary(const options& o) {
  std::ostringstream out;
  const auto file = [&](const char* name, const std::optional<argument>& a) {
    if (a) out << name << "=" << a->text << "@" << a->at.column << " ";
  };
  file("o", o.output);
  file("f", o.script);
  file("html", o.html);
  if (o.strings) out << "strings ";
  if (o.trace) out << "trace ";
  if (o.scheme != balance::avl) out << "balance=" << balance_option(o.scheme) << " ";
  if (o.compare) out << "compare ";
  if (o.annotate_kept) out << "annotate=scheme ";
  if (o.help) out << "help ";
  if (o.version) out << "version ";
  if (o.help || o.version) out << "asked@" << o.asked_at.column << " ";
  for (const argument& k : o.keys) out << "key=" << k.text << "@" << k.at.column << " ";
  // The style's members that differ from the tool's default.
  const drawing::style& s = o.style;
  const drawing::style d = tool_style();
  const auto size = [&](const char* name, double value, double default_value) {
    if (value != default_value) out << name << "=" << value << " ";
  };
  size("scale", s.millimetres_per_unit, d.millimetres_per_unit);
  size("radius", s.radius, d.radius);
  size("font", s.font_size, d.font_size);
  size("stroke", s.stroke_width, d.stroke_width);
  if (s.fit_width_mm) out << "fit=" << *s.fit_width_mm << " ";
  if (s.spacing_fits_labels) out << "spread ";
  if (s.fold_depth) out << "depth=" << *s.fold_depth << " ";
  size("annotation", s.annotation_size, d.annotation_size);
  if (s.annotate != d.annotate) out << "annotate=" << static_cast<int>(s.annotate) << " ";
  if (!s.colour_discs) out << "plain ";
  const auto paint = [&](const char* name, const pictures::color& c, const pictures::color& default_c) {
    if (pictures::hex_text(c).view() != pictures::hex_text(default_c).view()) {
      out << name << "=" << pictures::hex_text(c).view() << " ";
    }
  };
  paint("fill", s.fill, d.fill);
  paint("ink", s.ink, d.ink);
  paint("background", s.background, d.background);
  paint("shared", s.shared_fill, d.shared_fill);
  paint("red", s.red_fill, d.red_fill);
  paint("black", s.black_fill, d.black_fill);
  std::string text = out.str();
  if (!text.empty()) text.pop_back();
  return text;
}

struct read_row {
  const char* name;
  std::vector<std::string> words;
  const char* expected;
};

class Reading : public ::testing::TestWithParam<read_row> {};

TEST_P(Reading, GivesTheOptionsWithTheirColumns) { EXPECT_EQ(summary(read(GetParam().words)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Rows, Reading,
    ::testing::Values(
        read_row{"nothing", {}, ""},
        read_row{"keys_and_output", {"-o", "tree.svg", "5", "3", "8"}, "o=tree.svg@4 key=5@13 key=3@15 key=8@17"},
        read_row{"negative_keys_are_keys", {"-5", "-o", "t.svg", "-12"}, "o=t.svg@7 key=-5@1 key=-12@13"},
        read_row{"dash_alone_is_a_key", {"-"}, "key=-@1"},
        read_row{"after_double_dash_all_are_keys", {"--", "-o", "--html"}, "key=-o@4 key=--html@7"},
        read_row{"long_forms_and_attached_values",
                 {"--output=a.svg", "--script", "s.jd", "--html=p.html"},
                 "o=a.svg@10 f=s.jd@25 html=p.html@37"},
        read_row{"script_from_stdin_and_trace",
                 {"-f", "-", "--html", "-", "--trace", "--strings"},
                 "f=-@4 html=-@13 strings trace"},
        read_row{"help_wins_and_says_where", {"1", "--version", "--help"}, "help version asked@13 key=1@1"},
        read_row{"sizes",
                 {"--scale", "2.5", "--radius=4", "--font-size", "3", "--stroke-width", "0", "--fit", "180"},
                 "scale=2.5 radius=4 font=3 stroke=0 fit=180"},
        read_row{"numbers_with_a_plus_sign", {"--scale", "+2", "+5"}, "key=+5@12 scale=2"},
        read_row{"colours_long_and_short",
                 {"--fill", "#ff8000", "--ink=#123", "--background", "#FEFEFE", "--shared-fill", "#0a0B0c"},
                 "fill=#FF8000 ink=#112233 background=#FEFEFE shared=#0A0B0C"},
        read_row{"label_spacing", {"1", "--spread-labels"}, "key=1@1 spread"},
        read_row{"fold_depth", {"--depth", "3", "7"}, "key=7@11 depth=3"},
        read_row{"a_scheme_and_its_comparison",
                 {"--balance", "red-black", "--compare", "--html", "p.html"},
                 "html=p.html@38 balance=red-black compare"},
        read_row{"each_scheme_by_its_name", {"--balance=weight", "1"}, "balance=weight key=1@18"},
        read_row{"what_each_scheme_keeps", {"--annotate", "scheme", "1"}, "annotate=scheme key=1@19"},
        read_row{"numbers_beside_the_discs",
                 {"--annotate=black-height", "--annotation-size", "3", "1"},
                 "key=1@45 annotation=3 annotate=5"},
        read_row{"disc_colours",
                 {"--red-fill", "#f00", "--black-fill=#111111", "--plain-discs", "1"},
                 "key=1@52 plain red=#FF0000 black=#111111"}),
    [](const auto& row) { return std::string(row.param.name); });

struct error_row {
  const char* name;
  std::vector<std::string> words;
  const char* expected;
};

class Refusing : public ::testing::TestWithParam<error_row> {};

TEST_P(Refusing, SaysWhatAndWhereOnOneLine) { EXPECT_EQ(error_of(GetParam().words), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Rows, Refusing,
    ::testing::Values(
        error_row{"unknown_option", {"1", "--colour"}, "<command line>:1:3: unknown option '--colour' (see --help)"},
        error_row{"missing_value", {"-o"}, "<command line>:1:1: -o needs a FILE"},
        error_row{"given_twice", {"-o", "a", "--output", "b"}, "<command line>:1:6: --output is given twice"},
        error_row{"value_on_a_flag", {"--trace=yes"}, "<command line>:1:9: --trace takes no value"},
        error_row{"keys_with_a_script",
                  {"-f", "s", "7"},
                  "<command line>:1:6: keys cannot be given with -f: the script makes the sets"},
        error_row{
            "trace_without_page", {"--trace", "1"}, "<command line>:1:1: --trace draws onto the page: it needs --html"},
        error_row{"both_to_stdout",
                  {"-o", "-", "--html", "-"},
                  "<command line>:1:13: the page and the picture cannot both go to standard output"},
        error_row{"empty_file_name", {"--html="}, "<command line>:1:8: expected a file name, found ''"},
        // A drawing option's refusal names the option, stands at its value and
        // states the library's rule for the member it sets.
        error_row{"scale_not_a_number",
                  {"--scale", "big"},
                  "<command line>:1:9: --scale takes a number above 0 and at most 1e6, not 'big'"},
        error_row{
            "scale_zero", {"--scale=0"}, "<command line>:1:9: --scale takes a number above 0 and at most 1e6, not '0'"},
        error_row{"scale_whose_page_overflows",
                  {"--scale", "1e308"},
                  "<command line>:1:9: --scale takes a number above 0 and at most 1e6, not '1e308'"},
        error_row{"fit_whose_page_overflows",
                  {"--fit", "1.7e308"},
                  "<command line>:1:7: --fit takes a number above 0 and at most 1e6, not '1.7e308'"},
        error_row{"radius_negative",
                  {"--radius", "-1"},
                  "<command line>:1:10: --radius takes a number from 0 to 1e6, not '-1'"},
        error_row{"radius_too_large_after_a_key",
                  {"1", "--radius", "2e6"},
                  "<command line>:1:12: --radius takes a number from 0 to 1e6, not '2e6'"},
        error_row{"font_size_too_large_attached",
                  {"--font-size=2e7"},
                  "<command line>:1:13: --font-size takes a number from 0 to 1e6, not '2e7'"},
        error_row{"stroke_below_zero",
                  {"--stroke-width", "-0.5"},
                  "<command line>:1:16: --stroke-width takes a number from 0 to 1e6, not '-0.5'"},
        error_row{"fit_infinite",
                  {"--fit", "inf"},
                  "<command line>:1:7: --fit takes a number above 0 and at most 1e6, not 'inf'"},
        error_row{"fit_with_unit",
                  {"--fit", "180mm"},
                  "<command line>:1:7: --fit takes a number above 0 and at most 1e6, not '180mm'"},
        error_row{"page_and_picture_to_one_file",
                  {"-o", "./p.html", "--html", "p.html"},
                  "<command line>:1:20: the page and the picture cannot both go to 'p.html'"},
        error_row{"depth_zero",
                  {"--depth", "0"},
                  "<command line>:1:9: --depth takes a whole number of rows from 1 up, not '0'"},
        error_row{"depth_not_whole",
                  {"--depth=2.5"},
                  "<command line>:1:9: --depth takes a whole number of rows from 1 up, not '2.5'"},
        error_row{"colour_without_hash",
                  {"--fill", "ff0000"},
                  "<command line>:1:8: --fill takes a colour as #RRGGBB or #RGB, not 'ff0000'"},
        error_row{"colour_not_hex",
                  {"--ink", "#12345g"},
                  "<command line>:1:7: --ink takes a colour as #RRGGBB or #RGB, not '#12345g'"},
        error_row{"unknown_scheme",
                  {"--balance", "splay"},
                  "<command line>:1:11: --balance takes avl, weight, red-black or treap, not 'splay'"},
        error_row{"scheme_given_twice",
                  {"--balance", "treap", "--balance=avl"},
                  "<command line>:1:17: --balance is given twice"},
        error_row{"comparison_without_page",
                  {"1", "--compare"},
                  "<command line>:1:3: --compare draws onto the page: it needs --html"},
        error_row{"comparison_with_a_trace",
                  {"--html", "p.html", "--trace", "--compare", "1"},
                  "<command line>:1:23: --compare cannot be given with --trace, which follows one scheme's joins"},
        error_row{"unknown_annotation",
                  {"--annotate", "depth"},
                  "<command line>:1:12: --annotate takes none, height, size, weight, priority, black-height, or "
                  "scheme, not 'depth'"},
        error_row{"annotation_size_negative",
                  {"--annotation-size", "-2"},
                  "<command line>:1:19: --annotation-size takes a number from 0 to 1e6, not '-2'"},
        error_row{"control_bytes_stay_on_one_line",
                  {"--x\ny"},
                  "<command line>:1:1: unknown option '--x\\x0ay' (see --help)"}),
    [](const auto& row) { return std::string(row.param.name); });

// The text of --help holds the whole grammar that the README documents.
TEST(Help, StatesEveryRuleOfTheGrammar) {
  const std::string help = help_text();
  // The runs of spaces before = are part of the search, so realigning the grammar in the help text
  // means changing these strings.
  for (const char* rule : {"line       =", "statement  =", "expression =", "shape      =", "test       =", "\"split\"",
                           "\"partition\"", "\"draw\"", "\"node\"", "\"union\"", "\"inter\"", "\"diff\"", "\"add\"",
                           "\"remove\"", "\"even\"", "\"odd\"", "\"below\""}) {
    // EXPECT rather than ASSERT, so one run reports every rule that is absent.
    EXPECT_NE(help.find(rule), std::string::npos) << rule;
  }
}

}  // namespace
}  // namespace joinery::tool::options_test
