// joinery-draw's pictures as a person sees them: a picture file and the
// HTML page opened in headless Chromium, the screenshot checked for a disc
// of the fill colour at every centre the layout computes, dark label
// pixels over each disc and the white ground between them; and the labels'
// boxes, as the browser lays the text out, disjoint. Skipped where Chromium
// or the PNG decoder is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <joinery/draw.hpp>
#include <joinery/red_black.hpp>
#include <joinery/treap.hpp>
#include <joinery/tree.hpp>
#include <joinery/weight_balanced.hpp>

#include "browser.hpp"
#include "program.hpp"
#include "scratch.hpp"

namespace joinery::tool::browser_test {
namespace {

// The default drawing: 3 mm per layout unit, and CSS's 96 pixels per inch.
constexpr double millimetres_per_unit = 3.0;
constexpr double pixels_per_unit = millimetres_per_unit * 96.0 / 25.4;
constexpr double disc_radius = 3.75;
constexpr int disc_gray = 0xE6;
constexpr int shared_disc_gray = (0xAD + 0xD9 + 0xE6) / 3;  // the default shared fill, #ADD9E6

constexpr int red_disc_gray = (0xC6 + 0x28 + 0x28) / 3;  // the default red fill, #C62828
constexpr int black_disc_gray = 0x26;                    // and black fill, #262626

struct centre {
  double x;
  double y;
  std::size_t label_bytes;
  int fill_gray;
  bool light_label = false;  // on a coloured disc, the label is in the ground's colour
};

// Where the drawing puts each node's centre, in pixels from the picture's
// top left corner, and the grey its disc is filled with: the versions
// laid out side by side as the library lays them out, framed as it frames
// them; a node of a record that two versions share has the shared fill,
// one of a red-black record its colour.
template <class Tree = tree<std::int64_t>>
std::vector<centre> centres_of(const std::vector<Tree>& versions) {
  auto label = [](std::int64_t k) { return std::to_string(k); };
  const drawing::style defaults;
  const drawing::pens pens(defaults);
  const auto drawing =
      drawing::detail::lay_out_drawing(label, std::span<const Tree>(versions.data(), versions.size()), defaults, pens);
  const pictures::box& view = drawing.frame.view;
  std::vector<centre> result;
  std::size_t index = 0;
  for (std::size_t i = 0; i < drawing.versions.size(); ++i) {
    const auto nodes = drawing.versions[i].nodes();
    for (std::size_t j = 0; j < nodes.size(); ++j, ++index) {
      const bool shared = !drawing.shared.empty() && drawing.shared[i][j];
      const drawing::disc_colour colour = drawing.colours.empty() ? drawing::disc_colour::none : drawing.colours[index];
      const int gray = colour == drawing::disc_colour::red     ? red_disc_gray
                       : colour == drawing::disc_colour::black ? black_disc_gray
                       : shared                                ? shared_disc_gray
                                                               : disc_gray;
      result.push_back({(static_cast<double>(nodes[j].xcoord) - view.origin.x) * pixels_per_unit,
                        (view.origin.y + view.extent.h + static_cast<double>(nodes[j].ycoord)) * pixels_per_unit,
                        std::to_string(nodes[j].info.second).size(), gray, colour != drawing::disc_colour::none});
    }
  }
  return result;
}

// What a person should see of the tree whose picture's top left corner is
// at (left, top) of the screenshot.
void expect_the_drawing(const testing::image& shot, const std::vector<centre>& nodes, double left, double top) {
  ASSERT_GT(shot.width, 0) << "no screenshot";
  const double r = disc_radius * pixels_per_unit;
  for (const centre& c : nodes) {
    const double x = left + c.x;
    const double y = top + c.y;
    const auto at = [&](double dx, double dy) {
      return shot.gray(static_cast<int>(std::lround(x + dx)), static_cast<int>(std::lround(y + dy)));
    };
    // The disc's fill below the label, and the ground well above the disc.
    EXPECT_NEAR(at(0, 0.6 * r), c.fill_gray, 12) << "no disc at (" << x << ", " << y << ")";
    EXPECT_GE(at(0, -1.5 * r), 245) << "no ground above (" << x << ", " << y << ")";
    // The label: dark pixels (light ones on a coloured disc) in the box its
    // text takes over the centre.
    const double half_width = 0.5 * 2.25 * static_cast<double>(c.label_bytes) * pixels_per_unit;
    int inked = 0;
    for (double dy = -0.5 * r; dy <= 0.25 * r; dy += 1) {
      for (double dx = -half_width; dx <= half_width; dx += 1) {
        const int g = at(dx, dy);
        inked += c.light_label ? g > 200 : g >= 0 && g < 110;
      }
    }
    EXPECT_GE(inked, 8) << "no label over the disc at (" << x << ", " << y << ")";
  }
}

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto found = testing::find_chromium();
    if (!found) GTEST_SKIP() << "Chromium is not installed (nor named by JOINERY_CHROMIUM)";
    if (!testing::can_decode_png) GTEST_SKIP() << "built without libpng, which decodes the screenshots";
    browser_.emplace(*found, dir_.path());
  }

  testing::ending tool(const std::vector<std::string>& arguments) {
    return testing::run_program(JOINERY_TOOL, arguments, dir_.path());
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_.path() / name) << text; }
  std::string read(const std::string& name) const { return joinery::testing::read_file(dir_.path() / name); }

  joinery::testing::scratch_dir dir_;
  std::optional<testing::chromium> browser_;
};

const std::vector<std::int64_t> keys = {5, 3, 8, 1, 4, 7, 2, 6, 10, 9};

tree<std::int64_t> added(const std::vector<std::int64_t>& in_order) {
  tree<std::int64_t> t;
  for (const std::int64_t k : in_order) t = add(k, t);
  return t;
}

TEST_F(Browser, APictureShowsEveryDiscAndLabelWhereTheLayoutPutsThem) {
  std::vector<std::string> arguments = {"-o", "tree.svg"};
  for (const std::int64_t k : keys) arguments.push_back(std::to_string(k));
  ASSERT_EQ(tool(arguments).status, 0);
  const testing::image shot = browser_->screenshot(dir_.path() / "tree.svg", 1200, 1000);
  expect_the_drawing(shot, centres_of({added(keys)}), 0, 0);
}

TEST_F(Browser, ThePageShowsEachStatementsPicture) {
  std::string list;
  for (const std::int64_t k : keys) list += " " + std::to_string(k);
  write("s.jd", "a = [" + list + " ]\nb = remove a 4\n");
  ASSERT_EQ(tool({"-f", "s.jd", "--html", "page.html"}).status, 0);
  // Where the browser puts the pictures: read by a script in a copy of the
  // page, which appends its findings after everything else, so that the
  // pictures stand where they stand in the page itself.
  std::string probe = read("page.html");
  const std::string script =
      "<script>window.addEventListener('load', () => { const p = document.createElement('pre'); p.id = 'at';"
      " p.textContent = [...document.images].map(i => { const r = i.getBoundingClientRect();"
      " return r.left + ' ' + r.top; }).join(' '); document.body.appendChild(p); });</script>";
  probe.insert(probe.rfind("</body>"), script);
  write("probe.html", probe);
  const std::string dom = browser_->dom(dir_.path() / "probe.html", 2600, 2400);
  const std::size_t from = dom.find("<pre id=\"at\">");
  ASSERT_NE(from, std::string::npos) << dom;
  std::istringstream at(dom.substr(from + 13));
  double a_left = 0, a_top = 0, b_left = 0, b_top = 0;
  ASSERT_TRUE(at >> a_left >> a_top >> b_left >> b_top);
  const testing::image shot = browser_->screenshot(dir_.path() / "page.html", 2600, 2400);
  {
    SCOPED_TRACE("a");
    expect_the_drawing(shot, centres_of({added(keys)}), a_left, a_top);
  }
  {
    // b beside a, the version it came from, the records they share marked.
    SCOPED_TRACE("b");
    const tree<std::int64_t> a = added(keys);
    expect_the_drawing(shot, centres_of({a, remove(4, a)}), b_left, b_top);
  }
}

template <class Balance>
using tree_under = tree<std::int64_t, std::compare_three_way, pooled, Balance>;

template <class Tree>
Tree added_under(const std::vector<std::int64_t>& in_order) {
  Tree t;
  for (const std::int64_t k : in_order) t = add(k, t);
  return t;
}

// A comparison's page: each set under the four schemes side by side, each
// picture where the page puts it showing its tree as the layout places it,
// red-black records in their colours; in a narrower window the four are
// scaled into it together, and their labels stand level above them.
TEST_F(Browser, TheComparisonShowsEachSchemesTreeUnderItsLabel) {
  std::string list;
  for (const std::int64_t k : keys) list += " " + std::to_string(k);
  write("s.jd", "a = [" + list + " ]\n");
  ASSERT_EQ(tool({"-f", "s.jd", "--compare", "--html", "page.html"}).status, 0);
  std::string probe = read("page.html");
  const std::string script =
      "<script>window.addEventListener('load', () => { const p = document.createElement('pre'); p.id = 'at';"
      " p.textContent = [...document.images].map(i => { const r = i.getBoundingClientRect();"
      " return r.left + ' ' + r.top + ' ' + r.right + ' ' + i.width + ' ' + i.naturalWidth; }).join(' ') + ' ' +"
      " [...document.querySelectorAll('.label')].map(l => l.getBoundingClientRect().top + ' ' + l.textContent)"
      ".join(' '); document.body.appendChild(p); });</script>";
  probe.insert(probe.rfind("</body>"), script);
  write("probe.html", probe);
  struct placed {
    double left = 0, top = 0, right = 0, width = 0, natural = 0;
  };
  struct labelled {
    double top = 0;
    std::string title, height_word, height;
  };
  const auto placed_in = [&](int width, std::vector<placed>& pictures, std::vector<labelled>& labels) {
    const std::string dom = browser_->dom(dir_.path() / "probe.html", width, 1400);
    const std::size_t from = dom.find("<pre id=\"at\">");
    ASSERT_NE(from, std::string::npos) << dom;
    std::istringstream at(dom.substr(from + 13));
    pictures.resize(4);
    labels.resize(4);
    for (placed& p : pictures) ASSERT_TRUE(at >> p.left >> p.top >> p.right >> p.width >> p.natural) << dom;
    for (labelled& l : labels) ASSERT_TRUE(at >> l.top >> l.title >> l.height_word >> l.height) << dom;
  };
  const std::vector<std::vector<centre>> expected = {
      centres_of(std::vector{added(keys)}),
      centres_of(std::vector{added_under<tree_under<weight_balanced>>(keys)}),
      centres_of(std::vector{added_under<tree_under<red_black>>(keys)}),
      centres_of(std::vector{added_under<tree_under<treap>>(keys)}),
  };
  // Wide enough for all four at their full size.
  constexpr int wide = 4600;
  std::vector<placed> pictures;
  std::vector<labelled> labels;
  placed_in(wide, pictures, labels);
  const testing::image shot = browser_->screenshot(dir_.path() / "page.html", wide, 1400);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("scheme " + std::to_string(i));
    EXPECT_NEAR(pictures[i].width, pictures[i].natural, 1) << "shown at its full size";
    if (i > 0) {
      EXPECT_GT(pictures[i].left, pictures[i - 1].right) << "to the right of the one before";
    }
    expect_the_drawing(shot, expected[i], pictures[i].left, pictures[i].top);
  }
  constexpr int narrow = 1400;
  placed_in(narrow, pictures, labels);
  const char* const titles[] = {"AVL:", "weight-balanced:", "red-black:", "treap:"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_LE(pictures[i].right, narrow) << "picture " << i << " runs off the window";
    EXPECT_LT(pictures[i].width, pictures[i].natural - 1) << "picture " << i << " scaled into the window";
    EXPECT_EQ(labels[i].title, titles[i]);
    EXPECT_EQ(labels[i].height_word, "height");
    EXPECT_NEAR(labels[i].top, labels[0].top, 1) << labels[i].title << " stands level with the others";
  }
}

// The document after a script of `script_body` has run in it once loaded:
// what the script appends as the text of an element <pre id="found">.
std::string found_after_load(const testing::chromium& browser, const std::filesystem::path& dir,
                             const std::string& file, const std::string& probe_name, const std::string& script_body,
                             int width, int height) {
  std::string probe = joinery::testing::read_file(dir / file);
  probe.insert(probe.rfind("</body>"),
               "<script>window.addEventListener('load', () => { const p = document.createElement('pre');"
               " p.id = 'found'; p.textContent = (() => {" +
                   script_body + "})(); document.body.appendChild(p); });</script>");
  std::ofstream(dir / probe_name) << probe;
  const std::string dom = browser.dom(dir / probe_name, width, height);
  const std::size_t from = dom.find("<pre id=\"found\">");
  if (from == std::string::npos) return "no probe: " + dom.substr(0, 200);
  return dom.substr(from + 16, dom.find("</pre>", from) - from - 16);
}

// In a window narrower than its widest figure, every picture of the page is
// scaled into the window; a click shows a figure's pictures at their full
// size, and the legend says what the shared colour means.
TEST_F(Browser, ThePageFitsItsPicturesToTheWindowAndShowsThemWholeOnAClick) {
  write("s.jd", "a = [1 5 9 13 17 21 25 29 33 37 41 45 49 53]\nb = [3 7 11 15 19]\nu = union a b\n");
  ASSERT_EQ(tool({"-f", "s.jd", "--html", "page.html", "--trace"}).status, 0);
  constexpr int width = 1400;
  // Each picture: its right edge, its width and its natural width; then
  // the same of the widest one after a click on its figure.
  const std::string found = found_after_load(*browser_, dir_.path(), "page.html", "probe.html", R"(
      const shown = [...document.images].map(i => [i.getBoundingClientRect().right, i.width, i.naturalWidth]);
      const widest = [...document.images].reduce((a, b) => (b.naturalWidth > a.naturalWidth ? b : a));
      widest.parentElement.click();
      return shown.map(r => r.join(' ')).join(' ') + ' | ' + widest.width + ' ' + widest.naturalWidth +
             ' | ' + document.documentElement.clientWidth;)",
                                             width, 1000);
  std::istringstream in(found);
  std::size_t pictures = 0;
  std::size_t scaled = 0;
  double right = 0, shown_width = 0, natural = 0;
  for (std::string word; in >> word && word != "|";) {
    right = std::stod(word);
    in >> shown_width >> natural;
    ++pictures;
    EXPECT_LE(right, width) << "picture " << pictures << " runs off the window";
    if (shown_width < natural - 1) ++scaled;
  }
  EXPECT_GT(pictures, 10u) << found;
  EXPECT_GT(scaled, 0u) << "some picture is wider than the window, and shown scaled";
  double clicked = 0, clicked_natural = 0;
  std::string bar;
  ASSERT_TRUE(in >> clicked >> clicked_natural) << found;
  EXPECT_GT(clicked_natural, width) << "the widest picture is wider than the window";
  EXPECT_NEAR(clicked, clicked_natural, 1) << "a click shows it at its full size";
  // The legend, at the top: a disc of the shared fill beside its words.
  const testing::image shot = browser_->screenshot(dir_.path() / "page.html", width, 1000);
  ASSERT_GT(shot.width, 0) << "no screenshot";
  const std::string legend = found_after_load(*browser_, dir_.path(), "page.html", "legend.html", R"(
      const legend = document.getElementById('legend');
      const swatch = legend.querySelector('span').getBoundingClientRect();
      return (swatch.left + swatch.width / 2) + ' ' + (swatch.top + swatch.height / 2) + ' ' + legend.textContent;)",
                                              width, 1000);
  std::istringstream at(legend);
  double x = 0, y = 0;
  ASSERT_TRUE(at >> x >> y) << legend;
  EXPECT_NE(legend.find("share"), std::string::npos) << legend;
  EXPECT_LT(y, 200) << "the legend stands at the top";
  EXPECT_NEAR(shot.gray(static_cast<int>(x), static_cast<int>(y)), shared_disc_gray, 12) << "the shared colour";
}

// Labels of keys beyond ASCII are centred on their discs: each label's box,
// as the browser lays its text out, has its middle over the middle of the
// disc under it.
TEST_F(Browser, LabelsOfKeysBeyondAsciiStandOnTheirDiscs) {
  ASSERT_EQ(tool({"--strings", "-o", "words.svg", "\u03a9\u03bc\u03ad\u03b3\u03b1", "caf\u00e9", "\u0436\u0443\u043a",
                  "na\u00efve", "\u00fcber"})
                .status,
            0);
  std::string probe = read("words.svg");
  probe.insert(probe.rfind("</svg>"),
               "<script><![CDATA[window.addEventListener('load', () => {"
               " const middle = e => { const r = e.getBoundingClientRect(); return (r.left + r.right) / 2; };"
               " const discs = [...document.querySelectorAll('use[fill=\"#E6E6E6\"]')].map(middle);"
               " const off = [...document.querySelectorAll('text')].map(t => { const x = middle(t);"
               " return Math.min(...discs.map(d => Math.abs(d - x))); });"
               " document.documentElement.setAttribute('data-off', off.join(' ')); });]]></script>");
  write("probe.svg", probe);
  const std::string dom = browser_->dom(dir_.path() / "probe.svg", 1600, 1000);
  const std::size_t from = dom.find("data-off=\"");
  ASSERT_NE(from, std::string::npos) << dom.substr(0, 400);
  std::istringstream in(dom.substr(from + 10, dom.find('"', from + 10) - from - 10));
  std::size_t labels = 0;
  for (double off = 0; in >> off; ++labels) {
    // A quarter of an advance: by bytes, these labels stood off by one to
    // two and a half.
    EXPECT_LT(off, 0.25 * 2.25 * pixels_per_unit) << "label " << labels;
  }
  EXPECT_EQ(labels, 5u);
}

struct label_row {
  const char* name;
  std::vector<std::string> arguments;
  std::size_t texts;  // labels, and annotations beside the discs
};

class Labels : public Browser, public ::testing::WithParamInterface<label_row> {};

// The boxes of the labels as the browser lays their text out, read by a
// script in a copy of the picture, are pairwise disjoint.
TEST_P(Labels, NeverOverlap) {
  std::vector<std::string> arguments = {"-o", "labels.svg"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const testing::ending made = tool(arguments);
  ASSERT_EQ(made.status, 0) << made.err;
  std::string probe = read("labels.svg");
  probe.insert(probe.rfind("</svg>"),
               "<script><![CDATA[window.addEventListener('load', () => {"
               " const boxes = [...document.querySelectorAll('text')].map(t => { const r = t.getBoundingClientRect();"
               " return [r.left, r.top, r.right, r.bottom].join(' '); });"
               " document.documentElement.setAttribute('data-boxes', boxes.join(';')); });]]></script>");
  write("probe.svg", probe);
  const std::string dom = browser_->dom(dir_.path() / "probe.svg", 1600, 1000);
  const std::size_t from = dom.find("data-boxes=\"");
  ASSERT_NE(from, std::string::npos) << dom.substr(0, 400);
  const std::string listed = dom.substr(from + 12, dom.find('"', from + 12) - from - 12);
  struct box {
    double left, top, right, bottom;
  };
  std::vector<box> boxes;
  std::istringstream in(listed);
  for (std::string one; std::getline(in, one, ';');) {
    std::istringstream numbers(one);
    box b{};
    ASSERT_TRUE(numbers >> b.left >> b.top >> b.right >> b.bottom) << one;
    EXPECT_GT(b.right - b.left, 0) << "a label drawn with no width";
    boxes.push_back(b);
  }
  EXPECT_EQ(boxes.size(), GetParam().texts);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const bool apart = boxes[i].right <= boxes[j].left || boxes[j].right <= boxes[i].left ||
                         boxes[i].bottom <= boxes[j].top || boxes[j].bottom <= boxes[i].top;
      EXPECT_TRUE(apart) << "labels " << i << " and " << j << " overlap";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Labels,
    ::testing::Values(
        label_row{"default_style_short_keys", {"5", "3", "8", "1", "4", "7", "2", "6"}, 8},
        label_row{"fitted_style_long_words",
                  {"--strings", "--spread-labels", "pear", "strawberry", "fig", "apple", "blackcurrant", "kiwi",
                   "elderberry"},
                  7},
        label_row{"annotated_in_the_default_style", {"--annotate", "size", "5", "3", "8", "1", "4", "7", "2", "6"}, 16},
        label_row{"annotated_and_fitted_long_words",
                  {"--strings", "--spread-labels", "--annotate", "weight", "--annotation-size", "5", "pear",
                   "strawberry", "fig", "apple", "blackcurrant", "kiwi", "elderberry"},
                  14}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace joinery::tool::browser_test
