// joinery-draw as a process: what it writes, its exit statuses, its error
// lines, and that no failed run leaves a half-written file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <joinery/draw.hpp>
#include <joinery/red_black.hpp>
#include <joinery/treap.hpp>
#include <joinery/tree.hpp>
#include <joinery/version.hpp>
#include <joinery/weight_balanced.hpp>

#include "program.hpp"
#include "same_bytes.hpp"
#include "scratch.hpp"
#include "tool/options.hpp"

namespace joinery::tool::process_test {
namespace {

using testing::ending;
using testing::read_file;
using namespace std::string_literals;

class Program : public ::testing::Test {
 protected:
  ending run(const std::vector<std::string>& arguments, const std::string& input = "", int stdout_fd = -1) {
    return testing::run_program(JOINERY_TOOL, arguments, dir_.path(), input, stdout_fd);
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_.path() / name) << text; }
  std::string read(const std::string& name) const { return read_file(dir_.path() / name); }

  // The files the run left, the test's own inputs among them.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.insert(entry.path().filename());
    return names;
  }

  // The library's own drawing of `keys` added in order, into a tree of the
  // type `Tree`.
  template <class Key, class Tree = tree<Key>>
  std::string library_drawing(const std::vector<Key>& keys, const drawing::style& s = {}) {
    Tree t;
    for (const Key& k : keys) t = add(k, t);
    return library_drawing_of(t, s);
  }
  template <class Tree>
  std::string library_drawing_of(const Tree& t, const drawing::style& s = {}) {
    using Key = typename Tree::key_type;
    const std::string file = dir_ / "library.svg";
    if constexpr (std::is_same_v<Key, std::string>) {
      drawing::draw([](const std::string& k) { return k; }, file, t, s);
    } else {
      drawing::draw([](std::int64_t k) { return std::to_string(k); }, file, t, s);
    }
    std::string bytes = read_file(file);
    std::filesystem::remove(file);
    return bytes;
  }

  joinery::testing::scratch_dir dir_;
};

TEST_F(Program, HelpAndVersionGoToStandardOutput) {
  const ending help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, help_text());
  EXPECT_EQ(help.err, "");
  const ending version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "joinery-draw " JOINERY_VERSION_STRING "\n");
}

// The default drawing is the library's, byte for byte, whether the keys
// come on the command line, on standard input or from a script, and
// whether it goes into a file or onto standard output.
TEST_F(Program, DrawsTheLibrarysPictureOfTheKeysInOrder) {
  const std::string expected = library_drawing<std::int64_t>({5, 3, 8, 1, 4, -7, 40, 2});
  ASSERT_EQ(run({"-o", "tree.svg", "5", "3", "8", "1", "4", "-7", "40", "2"}).status, 0);
  EXPECT_TRUE(joinery::testing::same_bytes(expected, read("tree.svg")));
  write("keys.txt", "5 3\n8\t1 4\n\n-7 40 2");
  const ending piped = run({}, "keys.txt");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_TRUE(joinery::testing::same_bytes(expected, piped.out));
  write("s.jd", "t = [5 3 8 1 4 -7 40 2]\ndraw t script.svg\n");
  ASSERT_EQ(run({"-f", "s.jd"}).status, 0);
  EXPECT_TRUE(joinery::testing::same_bytes(expected, read("script.svg")));
  EXPECT_EQ(files(), (std::set<std::string>{"keys.txt", "s.jd", "script.svg", "tree.svg"}));
  // A plus sign before a key, and a byte order mark before a script or the
  // keys, change nothing.
  ASSERT_EQ(run({"-o", "plus.svg", "+5", "3", "8", "1", "4", "-7", "+40", "2"}).status, 0);
  EXPECT_TRUE(joinery::testing::same_bytes(expected, read("plus.svg")));
  write("bom.jd", "\xEF\xBB\xBFt = [5 3 8 1 4 -7 40 2]\ndraw t bom.svg\n");
  const ending bom = run({"-f", "bom.jd"});
  ASSERT_EQ(bom.status, 0) << bom.err;
  EXPECT_TRUE(joinery::testing::same_bytes(expected, read("bom.svg")));
  write("bom.txt",
        "\xEF\xBB\xBF"
        "5 3 8 1 4 -7 40 2\n");
  const ending bom_keys = run({}, "bom.txt");
  ASSERT_EQ(bom_keys.status, 0) << bom_keys.err;
  EXPECT_TRUE(joinery::testing::same_bytes(expected, bom_keys.out));
}

template <class Balance>
using tree_under = tree<std::int64_t, std::compare_three_way, pooled, Balance>;

// Under each scheme the picture is the library's drawing of the tree that
// scheme makes of the keys, with what it keeps beside the discs when asked.
TEST_F(Program, DrawsUnderEachSchemeAsTheLibraryDoes) {
  const std::vector<std::int64_t> keys = {5, 3, 8, 1, 4, -7, 40, 2, 9, 11, 6};
  std::vector<std::string> arguments;
  for (const std::int64_t k : keys) arguments.push_back(std::to_string(k));
  const auto run_with = [&](std::vector<std::string> options) {
    options.insert(options.end(), arguments.begin(), arguments.end());
    const ending e = run(options);
    EXPECT_EQ(e.status, 0) << e.err;
    return read("tree.svg");
  };
  drawing::style kept;
  kept.annotate = drawing::annotation::black_height;
  const struct {
    const char* scheme;
    std::string expected;
    std::string expected_kept;
  } rows[] = {
      {"avl", library_drawing(keys), ""},
      {"weight", library_drawing<std::int64_t, tree_under<weight_balanced>>(keys), ""},
      {"red-black", library_drawing<std::int64_t, tree_under<red_black>>(keys),
       library_drawing<std::int64_t, tree_under<red_black>>(keys, kept)},
      {"treap", library_drawing<std::int64_t, tree_under<treap>>(keys), ""},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(joinery::testing::same_bytes(row.expected, run_with({"--balance", row.scheme, "-o", "tree.svg"})))
        << row.scheme;
    if (!row.expected_kept.empty()) {
      EXPECT_TRUE(joinery::testing::same_bytes(
          row.expected_kept, run_with({"--balance", row.scheme, "--annotate", "scheme", "-o", "tree.svg"})))
          << row.scheme;
    }
  }
  // A treap makes another tree of these keys.
  EXPECT_TRUE(rows[0].expected != rows[3].expected);
}

// Folded under each scheme, with what it keeps written beside what is
// drawn, the picture is the library's folded drawing.
TEST_F(Program, DrawsFoldedUnderEachSchemeAsTheLibraryDoes) {
  std::vector<std::int64_t> keys;
  for (std::int64_t i = 0; i < 60; ++i) keys.push_back((i * 37) % 61);
  std::vector<std::string> arguments = {"--depth", "3", "--annotate", "scheme", "-o", "tree.svg"};
  for (const std::int64_t k : keys) arguments.push_back(std::to_string(k));
  const auto folded = [](drawing::annotation kept) {
    drawing::style s;
    s.fold_depth = 3;
    s.annotate = kept;
    return s;
  };
  const struct {
    const char* scheme;
    std::string expected;
  } rows[] = {
      {"avl", library_drawing(keys, folded(drawing::annotation::height))},
      {"weight", library_drawing<std::int64_t, tree_under<weight_balanced>>(keys, folded(drawing::annotation::weight))},
      {"red-black",
       library_drawing<std::int64_t, tree_under<red_black>>(keys, folded(drawing::annotation::black_height))},
      {"treap", library_drawing<std::int64_t, tree_under<treap>>(keys, folded(drawing::annotation::priority))},
  };
  for (const auto& row : rows) {
    std::vector<std::string> options = {"--balance", row.scheme};
    options.insert(options.end(), arguments.begin(), arguments.end());
    const ending e = run(options);
    ASSERT_EQ(e.status, 0) << e.err;
    const std::string drawn = read("tree.svg");
    EXPECT_TRUE(joinery::testing::same_bytes(row.expected, drawn)) << row.scheme;
    EXPECT_NE(drawn.find(">h"), std::string::npos) << row.scheme << ": no mark";
  }
}

// The bytes that the base64 text `text` encodes.
std::string base64_decoded(std::string_view text) {
  constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(digits.find(c));
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return out;
}

// A comparison's page shows every set a statement makes under each scheme,
// left to right, each picture the library's drawing of that scheme's tree
// and labelled with its height; the draws' files are drawn under --balance.
TEST_F(Program, ComparesTheSchemesSideBySideOnOnePage) {
  write("s.jd", "a = [1 2 3 4 5 6 7 8 9 10]\nb = [11 12 13]\nu = union a b\ndraw u u.svg\n");
  const ending e = run({"-f", "s.jd", "--compare", "--html", "page.html", "--balance", "red-black"});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(files(), (std::set<std::string>{"page.html", "s.jd", "u.svg"}));
  const std::vector<std::int64_t> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<std::int64_t> b = {11, 12, 13};
  const auto of = [&]<class Tree>(const Tree&, const std::vector<std::int64_t>& keys) {
    Tree t;
    for (const std::int64_t k : keys) t = add(k, t);
    return t;
  };
  const auto pictures_of = [&]<class Tree>(const Tree& kind) {
    const Tree u = union_(of(kind, a), of(kind, b));
    return std::vector<std::pair<std::string, std::ptrdiff_t>>{{library_drawing_of(of(kind, a)), 0},
                                                               {library_drawing_of(of(kind, b)), 0},
                                                               {library_drawing_of(u), measured_height(u)},
                                                               {library_drawing_of(u), measured_height(u)}};
  };
  const std::vector<std::vector<std::pair<std::string, std::ptrdiff_t>>> expected = {
      pictures_of(tree<std::int64_t>()), pictures_of(tree_under<weight_balanced>()),
      pictures_of(tree_under<red_black>()), pictures_of(tree_under<treap>())};
  const char* const titles[] = {"AVL", "weight-balanced", "red-black", "treap"};
  const std::string page = read("page.html");
  // Four rows of four pictures: a, b, u, and the u that draw shows.
  std::vector<std::string> shown;
  std::vector<std::string> labels;
  for (std::size_t at = page.find("<span class=\"label\">"); at != std::string::npos;
       at = page.find("<span class=\"label\">", at + 1)) {
    const std::size_t from = at + 20;
    labels.push_back(page.substr(from, page.find("</span>", from) - from));
    const std::size_t data = page.find("base64,", at) + 7;
    shown.push_back(base64_decoded(std::string_view(page).substr(data, page.find('"', data) - data)));
  }
  ASSERT_EQ(shown.size(), 16u);
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t scheme = 0; scheme < 4; ++scheme) {
      const auto& [picture, height] = expected[scheme][row];
      EXPECT_TRUE(joinery::testing::same_bytes(picture, shown[4 * row + scheme])) << row << " " << titles[scheme];
      EXPECT_TRUE(labels[4 * row + scheme].starts_with("<b>" + std::string(titles[scheme]) + "</b>: height "))
          << labels[4 * row + scheme];
      if (height != 0) {
        EXPECT_EQ(labels[4 * row + scheme],
                  "<b>" + std::string(titles[scheme]) + "</b>: height " + std::to_string(height));
      }
    }
  }
  EXPECT_TRUE(joinery::testing::same_bytes(expected[2][2].first, read("u.svg")));
}

struct label_row {
  const char* name;
  std::vector<std::string> keys;
  std::vector<std::string> starts;  // where the labels start, as the document moves them
};

// Labels are centred by the columns their characters take: the label of a
// node at x starts 1.125 a column to its left, however many bytes a
// character takes.
TEST_F(Program, CentresLabelsByTheColumnsTheirCharactersTake) {
  const label_row rows[] = {
      // The second key is the root, the first its left child at x = -8.
      {"ascii", {"pear", "zebra"}, {"translate(-5.625 -0.9375)", "translate(-12.5 -15.9375)"}},
      {"accented_and_wide", {"caf\u00e9", "\u6771\u4eac"}, {"translate(-4.5 -0.9375)", "translate(-12.5 -15.9375)"}},
      {"greek", {"\u03a9\u03bc\u03ad\u03b3\u03b1"}, {"translate(-5.625 -0.9375)"}},
  };
  for (const label_row& row : rows) {
    std::vector<std::string> arguments = {"--strings", "-o", "labels.svg"};
    arguments.insert(arguments.end(), row.keys.begin(), row.keys.end());
    const ending e = run(arguments);
    ASSERT_EQ(e.status, 0) << row.name << ": " << e.err;
    const std::string document = read("labels.svg");
    for (const std::string& start : row.starts)
      EXPECT_NE(document.find(start), std::string::npos) << row.name << ": " << start;
  }
}

TEST_F(Program, DrawsStringsAsTheLibraryDoes) {
  const std::string expected = library_drawing<std::string>({"pear", "apple", "fig", "strawberry", "<&>"});
  ASSERT_EQ(run({"--strings", "-o", "fruit.svg", "pear", "apple", "fig", "strawberry", "<&>"}).status, 0);
  EXPECT_TRUE(joinery::testing::same_bytes(expected, read("fruit.svg")));
}

// A page: the log's header, a figure per statement, the footer.
TEST_F(Program, WritesOnePageWithAFigureForEveryStatement) {
  write("s.jd", "a = [1 2 3]\nb = add a 4\ndraw b\n");
  const ending e = run({"-f", "s.jd", "--html", "page.html"});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.out, "") << "with --html and no -o, draw without a file goes onto the page alone";
  const std::string page = read("page.html");
  const std::string header =
      "<!DOCTYPE html>\n  <html>\n  <head><style> .img { text-align:center; }</style></head><body>\n";
  EXPECT_EQ(page.substr(0, header.size()), header);
  EXPECT_EQ(page.substr(page.size() - 15), "</body></html>\n");
  std::size_t pictures = 0;
  for (std::size_t at = page.find("data:image/svg+xml;base64,"); at != std::string::npos;
       at = page.find("data:image/svg+xml;base64,", at + 1)) {
    ++pictures;
  }
  EXPECT_EQ(pictures, 3u);
  for (const char* caption : {"s.jd:1: <code>a = [1 2 3]</code>", "s.jd:2: <code>b = add a 4</code>",
                              "s.jd:3: <code>draw b</code>", "b: 4 keys, height 3"}) {
    EXPECT_NE(page.find(caption), std::string::npos) << caption;
  }
  for (const char c : page) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the page is ASCII";
}

// A traced statement draws a bounded number of nodes, however many joins its
// operations make, and the page says where it stops; the next statement's
// trace is drawn again.
TEST_F(Program, ATraceIsBoundedForEachStatement) {
  std::string script = "a = [";
  for (int k = 1; k <= 1000; ++k) script += " " + std::to_string(k);
  script += "]\nb = add a";
  for (int k = 0; k < 40; ++k) script += " " + std::to_string(-k);
  script += "\nc = add b 5000\n";
  write("s.jd", script);
  const ending e = run({"-f", "s.jd", "--html", "page.html", "--trace"});
  ASSERT_EQ(e.status, 0) << e.err;
  const std::string page = read("page.html");
  EXPECT_LT(page.size(), 20u << 20) << "some 700 bytes of page a node";
  const std::string cut = "The trace of this statement is cut short here";
  ASSERT_NE(page.find(cut), std::string::npos);
  EXPECT_EQ(page.find(cut, page.find(cut) + 1), std::string::npos) << "said once";
  EXPECT_NE(page.find("<b>add -39 to a</b>: "), std::string::npos);
  EXPECT_NE(page.find(" joins, none drawn. "), std::string::npos);
  const std::size_t last = page.find("<b>add 5000 to b</b>: ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(page.find("drawn", last), std::string::npos) << "the next statement's joins are all drawn";
}

struct error_row {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> input;  // standard input's text, if any
  const char* expected;
};

class Errors : public Program, public ::testing::WithParamInterface<error_row> {};

TEST_P(Errors, AreOneLineWithStatusTwoAndWriteNothing) {
  const error_row& row = GetParam();
  // A directory to be given where a file is wanted.
  std::filesystem::create_directory(dir_.path() / "img");
  std::string input;
  if (row.input) {
    write("in.txt", *row.input);
    input = "in.txt";
  }
  const ending e = run(row.arguments, input);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err, std::string(row.expected) + "\n");
  EXPECT_EQ(e.out, "");
  std::set<std::string> left = files();
  left.erase("in.txt");
  left.erase("img");
  EXPECT_EQ(left, std::set<std::string>{}) << "nothing written, not even a temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Errors,
    ::testing::Values(error_row{"bad_key_on_the_command_line",
                                {"-o", "t.svg", "1", "two", "3"},
                                std::nullopt,
                                "<command line>:1:12: bad number: 'two'"},
                      error_row{"bad_key_on_stdin", {"-o", "t.svg"}, "1 2\n  3 4x\n", "<stdin>:2:5: bad number: '4x'"},
                      error_row{"key_too_long",
                                {"--strings", "-o", "t.svg", std::string(101, 'k')},
                                std::nullopt,
                                "<command line>:1:20: key too long: 101 bytes, at most 100"},
                      error_row{"script_error_before_any_picture",
                                {"-f", "-", "--html", "p.html"},
                                "a = [1]\ndraw a a.svg\nb = union a z\n",
                                "<stdin>:3:13: unknown name 'z'"},
                      // Columns count from after a byte order mark.
                      error_row{"script_error_after_a_byte_order_mark",
                                {"-f", "-"},
                                "\xEF\xBB\xBF"
                                "a = [1 x]\n",
                                "<stdin>:1:8: bad number: 'x'"},
                      // A style whose document would be of no finite size.
                      error_row{"a_scale_whose_page_overflows",
                                {"--scale", "1e308", "1"},
                                std::nullopt,
                                "<command line>:1:9: --scale takes a number above 0 and at most 1e6, not '1e308'"},
                      error_row{"missing_script",
                                {"-f", "nowhere.jd"},
                                std::nullopt,
                                "<command line>:1:4: cannot read 'nowhere.jd': No such file or directory"},
                      error_row{"missing_directory",
                                {"-o", "no/such/dir/t.svg", "1"},
                                std::nullopt,
                                "<command line>:1:4: cannot write 'no/such/dir/t.svg': No such file or directory"},
                      error_row{"a_directory_as_target",
                                {"-o", "img", "1"},
                                std::nullopt,
                                "<command line>:1:4: cannot write 'img': Is a directory"},
                      error_row{"a_full_device",
                                {"-o", "/dev/full", "1"},
                                std::nullopt,
                                "<command line>:1:4: cannot write '/dev/full': No space left on device"},
                      // A file's name as every message shows input: quoted, its control
                      // bytes escaped, so that the message stays one harmless line.
                      error_row{"a_file_name_with_control_bytes",
                                {"-o", "no/\x1b[2J\x07.svg", "1"},
                                std::nullopt,
                                "<command line>:1:4: cannot write 'no/\\x1b[2J\\x07.svg': No such file or directory"},
                      error_row{"a_file_name_with_a_nul_byte",
                                {"-f", "-"},
                                "a = [1 2 3]\ndraw a \"x\0y.svg\"\n"s,
                                "<stdin>:2:8: a file name cannot hold a NUL byte: 'x\\x00y.svg'"},
                      // The whole script is checked before anything runs: a second picture
                      // for one output, and a file that cannot be written, stop it before
                      // the first picture is drawn.
                      error_row{"two_pictures_to_standard_output",
                                {"-f", "-"},
                                "a = [1]\ndraw a\ndraw a\n",
                                "<stdin>:3:1: only one picture can go to standard output: give this draw a FILE"},
                      error_row{"two_pictures_to_the_output",
                                {"-f", "-", "-o", "t.svg"},
                                "a = [1]\ndraw a\ndraw a\n",
                                "<stdin>:3:1: only one picture can go to 't.svg': give this draw a FILE"},
                      error_row{"two_pictures_to_one_file",
                                {"-f", "-"},
                                "a = [1]\ndraw a x.svg\ndraw a ./x.svg\n",
                                "<stdin>:3:8: './x.svg' is written by line 2 already: give this draw another FILE"},
                      error_row{"a_picture_where_the_output_goes",
                                {"-f", "-", "-o", "t.svg"},
                                "a = [1]\ndraw a t.svg\ndraw a\n",
                                "<stdin>:3:1: 't.svg' is written by line 2 already: give this draw a FILE"},
                      error_row{
                          "a_picture_where_the_page_goes",
                          {"-f", "-", "--html", "p.html"},
                          "a = [1]\ndraw a p.html\n",
                          "<stdin>:2:8: 'p.html' is written by the page (--html) already: give this draw another FILE"},
                      error_row{"a_later_picture_that_cannot_be_written",
                                {"-f", "-", "--html", "p.html"},
                                "a = [1]\ndraw a first.svg\ndraw a no/dir/x.svg\n",
                                "<stdin>:3:8: cannot write 'no/dir/x.svg': No such file or directory"}),
    [](const auto& row) { return std::string(row.param.name); });

// A run that fails partway leaves the pictures it completed, and neither
// the page it was writing nor any temporary file; a file it would have
// replaced keeps its old content.
TEST_F(Program, AFailedRunLeavesNoHalfWrittenFile) {
  write("page.html", "the old page");
  write("s.jd", "a = [1 2 3]\ndraw a first.svg\ndraw a /dev/full\n");
  const ending e = run({"-f", "s.jd", "--html", "page.html"});
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err, "s.jd:3:8: cannot write '/dev/full': No space left on device\n");
  EXPECT_EQ(read("page.html"), "the old page");
  EXPECT_EQ(read("first.svg").substr(0, 5), "<?xml");
  EXPECT_EQ(read("first.svg").substr(read("first.svg").size() - 6), "</svg>");
  EXPECT_EQ(files(), (std::set<std::string>{"first.svg", "page.html", "s.jd"}));
}

// Under a limit of the size of a file, as `ulimit -f` sets it, a picture
// too large fails as on a full disk: one line, status 2, no temporary file
// left, whether it goes into a file or onto standard output.
TEST_F(Program, AFileSizeLimitIsAFailureToWrite) {
  std::string keys;
  for (int k = 1; k <= 20'000; ++k) keys += std::to_string(k) + "\n";
  write("keys.txt", keys);
  const ending into_file = testing::run_program(JOINERY_TOOL, {"-o", "out.svg"}, dir_.path(), "keys.txt", -1, 1 << 16);
  EXPECT_EQ(into_file.signal, 0);
  EXPECT_EQ(into_file.status, 2);
  EXPECT_EQ(into_file.err, "<command line>:1:4: cannot write 'out.svg': File too large\n");
  EXPECT_EQ(files(), std::set<std::string>{"keys.txt"});
  const int out = ::open((dir_.path() / "captured").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  const ending onto_stdout = testing::run_program(JOINERY_TOOL, {}, dir_.path(), "keys.txt", out, 1 << 16);
  ::close(out);
  EXPECT_EQ(onto_stdout.signal, 0);
  EXPECT_EQ(onto_stdout.status, 2);
  EXPECT_EQ(onto_stdout.err, "<command line>:1:1: cannot write standard output: File too large\n");
  EXPECT_EQ(files(), (std::set<std::string>{"captured", "keys.txt"}));
}

struct replaced_row {
  const char* name;
  const char* given;    // the name given to -o
  const char* written;  // the file that then holds the picture
  bool link;            // `given` is a symbolic link to `written`
  bool exists;          // `written` exists before the run
  ::mode_t mode;        // its permissions before the run, and after
};

// A file replaced keeps its permissions; a symbolic link stays a link, and
// the file it leads to is the one replaced, or made.
TEST_F(Program, ReplacesAFileKeepingItsModeAndFollowsALink) {
  const replaced_row rows[] = {
      {"private_file", "private.svg", "private.svg", false, true, 0600},
      {"shared_file", "shared.svg", "shared.svg", false, true, 0664},
      {"read_only_file", "read_only.svg", "read_only.svg", false, true, 0444},
      {"link_to_a_file", "link.svg", "target.svg", true, true, 0640},
      {"link_to_no_file_yet", "dangling.svg", "made.svg", true, false, 0644},
  };
  const ::mode_t mask = ::umask(022);
  for (const replaced_row& row : rows) {
    const std::filesystem::path given = dir_.path() / row.given;
    const std::filesystem::path written = dir_.path() / row.written;
    if (row.exists) {
      write(row.written, "old");
      std::filesystem::permissions(written, static_cast<std::filesystem::perms>(row.mode));
    }
    if (row.link) std::filesystem::create_symlink(row.written, given);
    const ending e = run({"-o", row.given, "1"});
    ASSERT_EQ(e.status, 0) << row.name << ": " << e.err;
    EXPECT_EQ(read(row.written).substr(0, 5), "<?xml") << row.name;
    EXPECT_EQ(std::filesystem::status(written).permissions(), static_cast<std::filesystem::perms>(row.mode))
        << row.name;
    EXPECT_EQ(std::filesystem::is_symlink(given), row.link) << row.name;
  }
  ::umask(mask);
}

// A new file gets the permissions of any new file, not those of a
// temporary one.
TEST_F(Program, ANewFileHasTheUsualPermissions) {
  const ::mode_t mask = ::umask(022);
  ASSERT_EQ(run({"-o", "t.svg", "1"}).status, 0);
  ::umask(mask);
  const auto permissions = std::filesystem::status(dir_.path() / "t.svg").permissions();
  EXPECT_EQ(permissions, static_cast<std::filesystem::perms>(0644));
}

// A reader that closes the pipe early: the usual one-line error and status
// 2, not a silent death by SIGPIPE.
TEST_F(Program, AClosedPipeIsAnErrorNotADeath) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"1", "2", "3"}}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const ending e = run(arguments, "", ends[1]);
    ::close(ends[1]);
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.err, "<command line>:1:1: cannot write standard output: Broken pipe\n");
  }
}

}  // namespace
}  // namespace joinery::tool::process_test
