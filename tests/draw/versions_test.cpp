// Versions drawn side by side: exactly the records that two or more of them
// hold (by identity) are filled with the shared fill, each version stands
// apart from the next as it would alone, and the key printer runs once per
// node drawn.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "document_reading.hpp"
#include "draw/draw.hpp"
#include "layout_shapes.hpp"
#include "same_bytes.hpp"
#include "scratch.hpp"
#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::drawing::versions_test {
namespace {

using testing::parse_shape;
using int_tree = tree<int>;
using record = int_tree::record;

std::string decimal(int k) { return std::to_string(k); }

// A shared fill no other paint of the drawing has.
style marking() {
  style s;
  s.shared_fill = {1.0, 0.0, 0.0, 1.0};
  return s;
}
const char* const marked_fill = "#FF0000";

void collect(const int_tree& t, std::vector<const record*>& out) {
  if (!t) return;
  out.push_back(t.get());
  collect(t->left, out);
  collect(t->right, out);
}

// What the document should mark, stated from the records: for each version
// in order, the label of each node and whether another version holds its
// record, as "k" or "k*", in the order the nodes are drawn (a node after its
// subtrees, the left one first).
std::vector<std::string> expected_marks(const std::vector<int_tree>& versions) {
  std::vector<std::set<const record*>> holds(versions.size());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    std::vector<const record*> records;
    collect(versions[i], records);
    holds[i].insert(records.begin(), records.end());
  }
  std::vector<std::string> marks;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    // Post-order, as the layers are written.
    std::vector<std::pair<const record*, bool>> pending;
    if (versions[i]) pending.emplace_back(versions[i].get(), false);
    while (!pending.empty()) {
      auto [r, expanded] = pending.back();
      pending.pop_back();
      if (!expanded) {
        pending.emplace_back(r, true);
        if (r->right) pending.emplace_back(r->right.get(), false);
        if (r->left) pending.emplace_back(r->left.get(), false);
        continue;
      }
      bool shared = false;
      for (std::size_t j = 0; j < versions.size(); ++j) shared = shared || (j != i && holds[j].contains(r));
      marks.push_back(std::to_string(r->key) + (shared ? "*" : ""));
    }
  }
  return marks;
}

// What the document marks, in the same form.
std::vector<std::string> drawn_marks(const std::string& document) {
  std::vector<std::string> marks;
  for (const reading::drawn_node& n : reading::nodes_of(document)) {
    marks.push_back(n.label + (n.fill == marked_fill ? "*" : ""));
  }
  return marks;
}

int_tree keys(int first, int last) {
  int_tree t;
  for (int k = first; k < last; ++k) t = add((k * 37) % (last - first) + first, t);
  return t;
}

struct versions_row {
  const char* name;
  std::vector<int_tree> versions;
};

TEST(DrawVersions, MarksExactlyTheRecordsThatAnotherVersionHolds) {
  const int_tree t = keys(0, 40);
  const int_tree u = parse_shape("((1 2 3) 4 (5 6 7))");
  const int_tree leaf = parse_shape("1");
  const versions_row rows[] = {
      {"an insertion: the records off its path are shared", {t, add(100, t)}},
      {"an insertion in the middle", {t, add(17, add(-1, t))}},
      {"a key already there: the same tree", {t, add(5, t)}},
      {"a removal", {remove(20, t), t}},
      {"three versions, the first and the last sharing what the middle copied", {t, add(100, t), add(101, t)}},
      {"a union and its halves", {keys(0, 10), keys(5, 20), union_(keys(0, 10), keys(5, 20))}},
      {"unrelated trees share nothing", {u, parse_shape("((1 2 3) 4 (5 6 7))")}},
      {"a subtree held twice within one version is not shared by that", {node(leaf, 5, leaf), u}},
      {"an empty version between two", {u, {}, node(u, 9, {})}},
      {"one version alone", {t}},
  };
  for (const versions_row& row : rows) {
    const std::string document = draw_versions_to_string(decimal, std::span(row.versions), marking());
    EXPECT_EQ(drawn_marks(document), expected_marks(row.versions)) << row.name;
  }
}

// An insertion splits the tree at the key and joins the halves around it:
// it copies records along the search path and along the spines the joins
// walk, a few times the height in all, and shares every other record.
TEST(DrawVersions, AnInsertionSharesAllButTheRecordsItCopied) {
  int_tree t;
  for (int i = 0; i < 1000; ++i) t = add(2 * ((i * 389) % 1000), t);
  for (const int k : {777, -1, 2001}) {
    const int_tree added = add(k, t);
    std::vector<const record*> before, after;
    collect(t, before);
    collect(added, after);
    const std::set<const record*> in_added(after.begin(), after.end());
    std::size_t shared = 0;
    for (const record* r : before) {
      if (in_added.contains(r)) ++shared;
    }

    const std::string document = draw_versions_to_string(decimal, {t, added}, marking());
    std::size_t marked = 0;
    for (const reading::drawn_node& n : reading::nodes_of(document)) {
      if (n.fill == marked_fill) ++marked;
    }
    EXPECT_EQ(marked, 2 * shared) << k;
    EXPECT_FALSE(in_added.contains(t.get())) << k << ": the root is copied";
    const auto height = static_cast<std::size_t>(t->height);
    EXPECT_LE(t.size() - shared, 2 * height) << k;
    EXPECT_LE(added.size() - shared, 2 * height + 1) << k;
  }
}

TEST(DrawVersions, PlacesEachVersionAsItStandsAloneAndApartFromTheOneBefore) {
  const std::vector<int_tree> versions = {keys(0, 30), parse_shape("((1 2 3) 4 (5 6 7))"), {}, keys(0, 5)};
  const pens p{style{}};
  const auto d = detail::lay_out_drawing(decimal, std::span(versions), style{}, p);
  ASSERT_EQ(d.versions.size(), versions.size());
  double right_room = 0;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const shadow_tree<int> alone = lay_out(versions[i]);
    const shadow_tree<int>& placed = d.versions[i];
    ASSERT_EQ(placed.size(), alone.size());
    if (alone.empty()) {
      right_room += version_gap + 2 * margin;
      continue;
    }
    const std::ptrdiff_t dx = placed.root()->xcoord;
    std::ptrdiff_t least = placed.root()->xcoord;
    std::ptrdiff_t greatest = least;
    for (std::size_t j = 0; j < alone.size(); ++j) {
      EXPECT_EQ(placed.nodes()[j].xcoord - dx, alone.nodes()[j].xcoord) << "version " << i;
      EXPECT_EQ(placed.nodes()[j].ycoord, alone.nodes()[j].ycoord) << "version " << i;
      least = std::min(least, placed.nodes()[j].xcoord);
      greatest = std::max(greatest, placed.nodes()[j].xcoord);
    }
    if (i > 0) {
      // The room of this version's nodes begins the gap beyond the room of
      // the one before, rounded up to a whole position.
      const double room = static_cast<double>(least) - margin;
      EXPECT_GE(room, right_room + version_gap) << "version " << i;
      EXPECT_LT(room, right_room + version_gap + 1) << "version " << i;
    }
    right_room = static_cast<double>(greatest) + margin;
  }
}

TEST(DrawVersions, OneVersionIsDrawnAsDrawDrawsIt) {
  style fits;
  fits.spacing_fits_labels = true;
  const auto wide = [](int k) { return std::string(static_cast<std::size_t>(k % 17), 'w'); };
  for (const int_tree& t : {int_tree{}, parse_shape("7"), keys(0, 300)}) {
    EXPECT_TRUE(testing::same_bytes(draw_to_string(decimal, t), draw_versions_to_string(decimal, {t})));
    EXPECT_TRUE(testing::same_bytes(draw_to_string(wide, t, fits), draw_versions_to_string(wide, {t}, fits)));
  }
  // And no version at all as the empty tree.
  EXPECT_TRUE(testing::same_bytes(draw_to_string(decimal, int_tree{}),
                                  draw_versions_to_string(decimal, std::vector<int_tree>{})));
}

void pre_order(const int_tree& t, std::vector<int>& out) {
  if (!t) return;
  out.push_back(t->key);
  pre_order(t->left, out);
  pre_order(t->right, out);
}

TEST(DrawVersions, CallsTheKeyPrinterOncePerNodeDrawnVersionByVersion) {
  const int_tree a = parse_shape("((1 2 3) 4 .)");
  const int_tree b = add(5, a);
  std::vector<int> printed;
  (void)draw_versions_to_string(
      [&](int k) {
        printed.push_back(k);
        return decimal(k);
      },
      {a, b, a});
  std::vector<int> expected;
  for (const int_tree* v : {&a, &b, &a}) pre_order(*v, expected);
  EXPECT_EQ(printed, expected);
}

TEST(DrawVersions, WritesTheSameBytesToAFileAStreamAndAString) {
  testing::scratch_dir dir;
  const int_tree t = keys(0, 200);
  const std::vector<int_tree> versions = {t, add(500, t), remove(7, t)};
  const std::string file = dir / "versions.svg";
  draw_versions(decimal, file, versions);
  std::ostringstream out;
  draw_versions(decimal, out, versions);
  const std::string document = draw_versions_to_string(decimal, versions);
  EXPECT_TRUE(testing::same_bytes(document, testing::read_file(file)));
  EXPECT_TRUE(testing::same_bytes(document, out.str()));
  draw_versions(decimal, file, {t, add(500, t), remove(7, t)});
  EXPECT_TRUE(testing::same_bytes(document, testing::read_file(file)));
  const testing::xml_check xml = testing::check_well_formed(file);
  if (xml == testing::xml_check::skipped) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(xml, testing::xml_check::well_formed);
}

TEST(DrawVersions, DrawsDeepChainsWithoutRecursion) {
  int_tree chain;
  for (int k = 0; k < 100'000; ++k) chain = node(std::move(chain), k, int_tree{});
  const int_tree longer = node(chain, 100'000, int_tree{});
  const std::string document = draw_versions_to_string(decimal, {chain, longer}, marking());
  std::size_t marked = 0;
  for (std::size_t at = document.find(marked_fill); at != std::string::npos; at = document.find(marked_fill, at + 1)) {
    ++marked;
  }
  EXPECT_EQ(marked, 2 * chain.size());
}

}  // namespace
}  // namespace joinery::drawing::versions_test
