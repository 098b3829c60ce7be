// draw as a whole: the exact document of a one-node tree, the files it
// writes and refuses, the same bytes on a stream and as a string, and trees
// of any height and size.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>

#include "draw/draw.hpp"
#include "same_bytes.hpp"
#include "scratch.hpp"
#include "shape.hpp"
#include "tree/failure.hpp"
#include "tree/tree.hpp"

namespace joinery::drawing::draw_test {
namespace {

using testing::parse_shape;
using int_tree = tree<int>;

// Drives the drawing calls from outside and judges them by what they leave behind: bytes in a
// file, a stream or a string, or the exception thrown. Trees come from shape strings, from
// repeated add, or from node where a test needs a fixed shape or height. Expected output is either
// the one literal document below or a second route through the drawing that must agree byte for
// byte. Files go into the fixture's scratch directory. Checks that need xmllint end in a skip when
// it is absent, after the test's other expectations have run.
std::string decimal(int k) { return std::to_string(k); }

// Page and matrix agree: the frame runs from -15 to 15, 30 units, and the scale of 3 makes that 90
// mm, with 45 moving the origin to the middle. The -3 turns the y axis upwards, so the text
// carries its own scale(1,-1) to stand upright. The two spaces before the text's fill are part of
// the expected bytes.
const char* const single_node_document =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:l=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
    "width=\"90mm\" height=\"90mm\" viewBox=\"0 0 90 90\" color-profile=\"auto\" "
    "color-interpolation=\"linearRGB\" color-interpolation-filters=\"linearRGB\">"
    "<g fill=\"none\" stroke-miterlimit=\"9.98123\" transform=\"matrix(3 0 0 -3 45 45)\">"
    "<defs><path id=\"i1\" d=\"M-15 -15L15 -15L15 15L-15 15Z\"/></defs>"
    "<use l:href=\"#i1\" fill=\"#FFFFFF\"/>"
    "<defs><path id=\"i2\" d=\"M3.75 0A 3.75 3.75 0 0 1 -3.75 0A 3.75 3.75 0 0 1 3.75 0Z\"/></defs>"
    "<use l:href=\"#i2\" fill=\"#E6E6E6\"/>"
    "<use l:href=\"#i2\" stroke-width=\"0.46875\" stroke=\"#000000\"/>"
    "<g transform=\"translate(-1.125 -0.9375)\">"
    "<text transform=\"scale(1,-1)\" font-family=\"monospace\" font-style=\"normal\" font-weight=\"400\" "
    "font-size=\"3.75\"  fill=\"#000000\">7</text>"
    "</g>"
    "</g></svg>";

// GoogleTest constructs a new fixture object for each test, so each has its own dir_ member. The
// test of NUL bytes depends on that directory starting out empty.
class Draw : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir_ / name; }

  testing::scratch_dir dir_;
};

TEST_F(Draw, WritesTheExactDocumentOfASingleNode) {
  const std::string file = path("seven.svg");
  draw(decimal, file, parse_shape("7"));
  EXPECT_EQ(testing::read_file(file), single_node_document);
}

TEST_F(Draw, WritesEveryTreeAsAWellFormedDocument) {
  // The printer is a plain function pointer, so a lambda in a row must capture nothing. The last
  // row's label mixes markup characters with a control character and a byte that cannot occur in
  // UTF-8.
  const struct {
    const char* shape;
    std::string (*printer)(int);
  } rows[] = {
      {".", decimal},  // the empty tree, framed as a single node
      {"7", decimal},
      {"(1 2 3)", decimal},
      {"((1 2 3) 4 (5 6 (. 7 8)))", decimal},
      {"(-3 -2 .)", decimal},
      {"(1 2 3)", [](int) { return std::string("<&\"'\x01\xff"); }},  // labels that need escaping
  };
  // GTEST_SKIP returns from the test at once, so a skipped check is only remembered here and
  // reported after the loop. Otherwise the first row would end the test and the rest would go
  // undrawn.
  bool unchecked = false;
  for (const auto& row : rows) {
    const std::string file = path("t.svg");
    draw(row.printer, file, parse_shape(row.shape));
    const std::string document = testing::read_file(file);
    // A coordinate that is not finite would print as inf or nan inside an attribute. That is still
    // well-formed XML, so the check with xmllint would not notice it.
    EXPECT_EQ(document.find("inf"), std::string::npos) << row.shape;
    EXPECT_EQ(document.find("nan"), std::string::npos) << row.shape;
    const testing::xml_check xml = testing::check_well_formed(file);
    if (xml == testing::xml_check::skipped) {
      unchecked = true;
    } else {
      EXPECT_EQ(xml, testing::xml_check::well_formed) << row.shape;
    }
  }
  if (unchecked) GTEST_SKIP() << "xmllint is not installed";
}

TEST_F(Draw, EmptiesAnExistingFile) {
  const std::string file = path("old.svg");
  // The temporary stream closes at the end of the statement, so the old text is on file before
  // draw opens it. It is far longer than the new document, so a missing truncation would leave a
  // tail of x.
  std::ofstream(file) << std::string(100000, 'x');
  draw(decimal, file, parse_shape("7"));
  EXPECT_EQ(testing::read_file(file), single_node_document);
}

TEST_F(Draw, ReportsFilesThatCannotBeWritten) {
  // Catches Sys_error alone: another type of exception escapes the lambda and fails the test, and
  // a call that succeeds gives a text that matches none of the expected messages.
  const auto failure_of = [](const std::string& file) {
    try {
      draw(decimal, file, parse_shape("(1 2 3)"));
    } catch (const Sys_error& failure) {
      return failure.text();
    }
    return std::string("no failure");
  };
  const std::string missing = path("img/test7_1.svg");
  EXPECT_EQ(failure_of(missing), missing + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "img"));
  // Opening /dev/full succeeds and writing to it fails, so this row covers an error that comes
  // after the open, unlike the missing folder and the directory.
  EXPECT_EQ(failure_of("/dev/full"), "/dev/full: No space left on device");
  std::filesystem::create_directory(dir_.path() / "adir");
  EXPECT_EQ(failure_of(path("adir")), path("adir") + ": Is a directory");
}

TEST_F(Draw, WritesTheFilesBytesToAStreamAndAString) {
  style fitted;
  fitted.spacing_fits_labels = true;
  style coloured;
  coloured.ink = pictures::srgb(0.1, 0.2, 0.6);
  coloured.fit_width_mm = 180;
  int_tree large;
  for (int k = 0; k < 3000; ++k) large = add((k * 7919) % 3000, large);
  const struct {
    const char* name;
    int_tree t;
    style s;
  } rows[] = {{"empty", {}, {}},
              {"one node", parse_shape("7"), {}},
              {"3000 nodes", large, {}},
              {"3000 nodes, labels fitted", large, fitted},
              {"coloured", large, coloured}};
  const std::string file = path("t.svg");
  for (const auto& row : rows) {
    draw(decimal, file, row.t, row.s);
    const std::string written = testing::read_file(file);
    std::ostringstream out;
    draw(decimal, out, row.t, row.s);
    EXPECT_TRUE(testing::same_bytes(written, out.str())) << row.name;
    EXPECT_TRUE(testing::same_bytes(written, draw_to_string(decimal, row.t, row.s))) << row.name;
    std::string through_sink;
    pictures::string_sink sink(through_sink);
    draw(decimal, sink, row.t, row.s);
    EXPECT_TRUE(testing::same_bytes(written, through_sink)) << row.name;
  }
}

// A sink of the caller's: its own failure reaches the caller unchanged, and
// it is first written once every label is printed.
TEST_F(Draw, PassesASinksFailureOnAndWritesItAfterTheLabels) {
  struct refusing_sink final : pictures::byte_sink {
    const int* printed;
    int printed_at_first_write = -1;
    void write(std::string_view) override {
      if (printed_at_first_write < 0) printed_at_first_write = *printed;
      throw std::runtime_error("the disk is full");
    }
  };
  int printed = 0;
  const auto counted = [&](int k) {
    ++printed;
    return decimal(k);
  };
  refusing_sink sink;
  sink.printed = &printed;
  EXPECT_THROW(draw(counted, sink, parse_shape("(1 2 3)")), std::runtime_error);
  EXPECT_EQ(sink.printed_at_first_write, 3);
  EXPECT_THROW(draw_versions(counted, sink, {parse_shape("1"), parse_shape("2")}), std::runtime_error);
}

// A stream buffer that takes nothing, or that takes everything into memory
// and fails when it is told to pass it on.
class failing_buffer : public std::streambuf {
 public:
  explicit failing_buffer(bool at_flush) : at_flush_(at_flush) {
    // With no put area the first character already goes to overflow, which refuses it. With one,
    // the characters are stored and the failure waits for sync.
    if (at_flush_) setp(held_.data(), held_.data() + held_.size());
  }

 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  // A result of -1 makes the stream's flush set badbit, so the error shows only if the drawing
  // flushes and then looks at the stream's state.
  int sync() override { return at_flush_ ? -1 : 0; }

 private:
  bool at_flush_;
  // One mebibyte, ample for the small documents drawn here, so in the flush case overflow is not
  // reached before sync.
  std::array<char, 1 << 20> held_{};
};

TEST_F(Draw, ReportsAFailingStreamAsIosBaseFailure) {
  for (const bool at_flush : {false, true}) {
    auto buffer = std::make_unique<failing_buffer>(at_flush);
    std::ostream out(buffer.get());
    EXPECT_THROW(draw(decimal, out, parse_shape("(1 2 3)")), std::ios_base::failure) << at_flush;
    // The first stream is already in a failed state, so a new one over the same buffer is needed
    // to show that draw_versions meets the failure itself.
    std::ostream versions_out(buffer.get());
    EXPECT_THROW(draw_versions(decimal, versions_out, {parse_shape("1")}), std::ios_base::failure) << at_flush;
  }
  // A stream that raises on its own failures raises the same.
  failing_buffer buffer(false);
  std::ostream raising(&buffer);
  // With badbit in the mask the stream itself throws as soon as the bit is set, in the middle of
  // writing.
  raising.exceptions(std::ios_base::badbit);
  EXPECT_THROW(draw(decimal, raising, parse_shape("(1 2 3)")), std::ios_base::failure);
}

TEST_F(Draw, RefusesAFileNameHoldingANulByteBeforeCreatingAnything) {
  const std::string name = path("t.svg") + std::string(1, '\0') + ".txt";
  const std::string expected = name + ": the file name holds a NUL byte";
  const auto failure_of = [&](auto call) {
    try {
      call();
    } catch (const Sys_error& failure) {
      return failure.text();
    }
    return std::string("no failure");
  };
  // Refused before the key printer runs, too.
  int printed = 0;
  const auto counted = [&](int k) {
    ++printed;
    return decimal(k);
  };
  EXPECT_EQ(failure_of([&] { draw(counted, name, parse_shape("(1 2 3)")); }), expected);
  EXPECT_EQ(failure_of([&] { draw_versions(counted, name, {parse_shape("1"), parse_shape("2")}); }), expected);
  EXPECT_EQ(printed, 0);
  EXPECT_EQ(failure_of([&] { start_html_log(name); }), expected);
  EXPECT_EQ(failure_of([&] { stop_html_log(name); }), expected);
  // Not the file of the name up to the NUL byte, nor any other.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(Draw, RunsTheKeyPrinterBeforeTouchingTheFile) {
  const std::string file = path("kept.svg");
  // If draw opened the file before asking for labels, truncation would already have destroyed this
  // text when the printer throws.
  std::ofstream(file) << "kept";
  EXPECT_THROW(draw([](int) -> std::string { throw std::runtime_error("no label"); }, file, parse_shape("(1 2 3)")),
               std::runtime_error);
  EXPECT_EQ(testing::read_file(file), "kept");
  EXPECT_THROW(
      draw([](int) -> std::string { throw std::runtime_error("no label"); }, path("new.svg"), parse_shape("1")),
      std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "new.svg"));
}

TEST_F(Draw, DrawsADeepChainWithoutRecursion) {
  int_tree chain;
  // Each tree becomes the left child of the next, so after k = 2 the shape is ((0 1 .) 2 .) and
  // the final height equals the number of nodes. A call per level could exhaust the stack.
  for (int k = 0; k < 100'000; ++k) chain = node(std::move(chain), k, int_tree{});
  const std::string file = path("chain.svg");
  draw(decimal, file, chain);
  EXPECT_TRUE(testing::read_file(file).ends_with("</g></svg>"));
  style fitted;
  fitted.spacing_fits_labels = true;
  // Fitted spacing takes label lengths into account, so the chain is also laid out with
  // separations that depend on the keys' text.
  EXPECT_TRUE(draw_to_string(decimal, chain, fitted).ends_with("</g></svg>"));
  const testing::xml_check xml = testing::check_well_formed(file);
  if (xml == testing::xml_check::skipped) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(xml, testing::xml_check::well_formed);
}

TEST_F(Draw, DrawsALargeBalancedTree) {
  int_tree t;
  // 7919 and 20000 have no common factor, so all 20,000 keys are distinct. The largest product,
  // about 158 million, fits in an int.
  for (int k = 0; k < 20'000; ++k) t = add((k * 7919) % 20'000, t);
  const std::string file = path("large.svg");
  draw(decimal, file, t);
  EXPECT_TRUE(testing::read_file(file).ends_with("</g></svg>"));
  const testing::xml_check xml = testing::check_well_formed(file);
  if (xml == testing::xml_check::skipped) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(xml, testing::xml_check::well_formed);
}

// A key that can only be made from an int and then copied or moved: no
// default constructor and no assignment. The layout and the drawing ask no
// more of a key than that.
class bare_key {
 public:
  explicit bare_key(int value) noexcept : value_(value) {}
  bare_key(const bare_key&) = default;
  bare_key(bare_key&&) noexcept = default;
  bare_key& operator=(const bare_key&) = delete;
  bare_key& operator=(bare_key&&) = delete;
  ~bare_key() = default;
  // The defaulted three-way comparison also declares a defaulted ==, so this one line gives the
  // key both order and equality.
  friend auto operator<=>(const bare_key&, const bare_key&) = default;
  [[nodiscard]] int value() const noexcept { return value_; }

 private:
  int value_;
};

// Guards the test's meaning: if the class gained a default constructor or an assignment, the test
// below would still pass but prove less.
static_assert(!std::is_default_constructible_v<bare_key> && !std::is_copy_assignable_v<bare_key> &&
              !std::is_move_assignable_v<bare_key>);

TEST_F(Draw, DrawsKeysThatCanOnlyBeCopiedOrMoved) {
  using bare_tree = tree<bare_key>;
  const auto leaf = [](int k) { return node(bare_tree{}, bare_key(k), bare_tree{}); };
  // (((1 2 .) 3 4) 5 (. 6 7)), the shape also built with int keys below.
  const bare_tree t = node(node(node(leaf(1), bare_key(2), bare_tree{}), bare_key(3), leaf(4)), bare_key(5),
                           node(bare_tree{}, bare_key(6), leaf(7)));
  const int_tree same = parse_shape("(((1 2 .) 3 4) 5 (. 6 7))");

  const shadow_tree<bare_key> laid_out = lay_out(t);
  const shadow_tree<int> expected = lay_out(same);
  // An assertion, not an expectation, because the loop indexes both layouts up to the first one's
  // size.
  ASSERT_EQ(laid_out.size(), expected.size());
  for (std::size_t i = 0; i < laid_out.size(); ++i) {
    const layout_node<bare_key>& n = laid_out.nodes()[i];
    const layout_node<int>& e = expected.nodes()[i];
    EXPECT_EQ(n.info.second.value(), e.info.second) << i;
    EXPECT_EQ(n.info.first, e.info.first) << i;
    // Coordinates are compared exactly, with no tolerance: the key's type must not influence the
    // arithmetic of the layout.
    EXPECT_EQ(n.xcoord, e.xcoord) << i;
    EXPECT_EQ(n.ycoord, e.ycoord) << i;
  }

  // This printer yields the same text as decimal does for the int tree, so the two files can be
  // compared whole.
  draw([](const bare_key& k) { return std::to_string(k.value()); }, path("bare.svg"), t);
  draw(decimal, path("int.svg"), same);
  EXPECT_EQ(testing::read_file(path("bare.svg")), testing::read_file(path("int.svg")));
}

}  // namespace
}  // namespace joinery::drawing::draw_test
