// Pictures of augmented sets and maps: beside every disc, with
// `augmented_values`, the value that the node's record keeps, which must be
// the combination over its own subtree, however the record was made (by
// insertion, by a union's joins, by a split); and without it, the very
// picture of the plain tree of the same scheme, byte for byte.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document_reading.hpp"
#include "draw/draw.hpp"
#include "same_bytes.hpp"
#include "shape.hpp"
#include "tree/augmented_map.hpp"
#include "tree/red_black/red_black.hpp"
#include "tree/treap/treap.hpp"
#include "tree/weight_balanced/weight_balanced.hpp"

namespace joinery::drawing::augmented_look_test {
namespace {

struct key_sum {
  using value_type = long;
  static long of(int key) { return key; }
  static long combine(long a, long b) { return a + b; }
  static long identity() { return 0; }
};

struct value_max {
  using value_type = int;
  static int of(int, int value) { return value; }
  static int combine(int a, int b) { return a > b ? a : b; }
  static int identity() { return INT_MIN; }
};

template <class Balance>
using sums = augmented_set<int, key_sum, std::compare_three_way, pooled, Balance>;
template <class Balance>
using plain = tree<int, std::compare_three_way, pooled, Balance>;

std::string decimal(int k) { return std::to_string(k); }

template <class Tree>
Tree inserted(int n, int from = 0) {
  Tree t;
  for (int i = 0; i < n; ++i) t = add(from + (i * 37) % n, t);
  return t;
}

// The sum of the keys of `t`, counted one by one.
template <class Tree>
long counted_sum(const Tree& t) {
  if (!t) return 0;
  return counted_sum(t->left) + t->key + counted_sum(t->right);
}

// What each node of `t` should show, in the order the drawing writes the
// nodes: each after its subtrees, the left one first.
template <class Tree>
void expected_sums(const Tree& t, std::vector<std::string>& out) {
  if (!t) return;
  expected_sums(t->left, out);
  expected_sums(t->right, out);
  out.push_back(std::to_string(counted_sum(t)));
}

template <class Tree>
std::vector<std::string> expected_sums(std::initializer_list<Tree> versions) {
  std::vector<std::string> out;
  for (const Tree& t : versions) expected_sums(t, out);
  return out;
}

auto summed() { return annotated(decimal, augmented_values()); }

TEST(AugmentedLook, EachNodeShowsTheSumOfItsOwnSubtree) {
  const sums<avl> evens = inserted<sums<avl>>(30);
  const sums<avl> more = inserted<sums<avl>>(25, 20);
  const sums<avl> united = union_(evens, more);
  const auto [lesser, found, greater] = split(sums<avl>::balance_type::join, united, 17);
  const sums<avl> added = add(100, evens);
  const struct {
    const char* name;
    std::string document;
    std::vector<std::string> expected;
  } rows[] = {
      {"AVL, by insertion", draw_to_string(summed(), evens), expected_sums({evens})},
      {"AVL, a union's joins", draw_to_string(summed(), united), expected_sums({united})},
      {"AVL, a split's", draw_to_string(summed(), lesser), expected_sums({lesser})},
      {"two versions, sharing records", draw_versions_to_string(summed(), {evens, added}),
       expected_sums({evens, added})},
      {"red-black", draw_to_string(summed(), inserted<sums<red_black>>(40)),
       expected_sums({inserted<sums<red_black>>(40)})},
      {"treap", draw_to_string(summed(), inserted<sums<treap>>(40)), expected_sums({inserted<sums<treap>>(40)})},
      {"weight-balanced", draw_to_string(summed(), inserted<sums<weight_balanced>>(40)),
       expected_sums({inserted<sums<weight_balanced>>(40)})},
      {"one key", draw_to_string(summed(), sums<avl>{-7}), {"-7"}},
  };
  for (const auto& row : rows) {
    const std::vector<reading::drawn_node> nodes = reading::nodes_of(row.document);
    ASSERT_EQ(nodes.size(), row.expected.size()) << row.name;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(nodes[i].annotation, row.expected[i]) << row.name << ", node " << nodes[i].label;
    }
  }
}

// A map is drawn as the tree of its entries, and a value that is no number
// is written by a printer of the caller's.
TEST(AugmentedLook, AMapsValuesAreWrittenByThePrinterGiven) {
  using maxima = augmented_map<int, int, value_max>;
  const maxima m{{1, 40}, {2, 10}, {3, 30}, {4, 20}, {5, 50}, {6, 5}, {7, 60}};
  ASSERT_EQ(testing::shape(m.entries()), "((1 2 3) 4 (5 6 7))");
  const auto key = [](const auto& entry) { return std::to_string(entry.first); };
  const auto at_most = [](int value) { return "<=" + std::to_string(value); };
  std::string seen;
  for (const reading::drawn_node& n :
       reading::nodes_of(draw_to_string(annotated(key, augmented_values(at_most)), m.entries()))) {
    seen += n.label + ":" + n.annotation + " ";
  }
  EXPECT_EQ(seen, "1:&lt;=40 3:&lt;=30 2:&lt;=40 5:&lt;=50 7:&lt;=60 6:&lt;=60 4:&lt;=60 ");
}

// Folded, a mark stands for its whole subtree, and shows that subtree's value.
TEST(AugmentedLook, AFoldedMarkShowsTheValueOfTheSubtreeItStandsFor) {
  const sums<avl> t{1, 2, 3, 4, 5, 6, 7};
  style s;
  s.fold_depth = 1;
  const std::string document = draw_to_string(summed(), t, s);
  for (const char* text : {">28<", ">6<", ">18<"}) {
    EXPECT_NE(document.find(text), std::string::npos) << text;
  }
}

// Without an annotator an augmented tree is drawn as the plain tree of its
// scheme is, in every style: its records only keep more.
TEST(AugmentedLook, WithoutAnnotationsTheBytesAreThoseOfThePlainTree) {
  style folded;
  folded.fold_depth = 2;
  style sizes;
  sizes.annotate = annotation::size;
  style heights;
  heights.annotate = annotation::black_height;
  const struct {
    const char* name;
    std::function<std::string(const style&)> augmented;
    std::function<std::string(const style&)> plain;
  } rows[] = {
      {"AVL", [](const style& s) { return draw_to_string(decimal, inserted<sums<avl>>(60), s); },
       [](const style& s) { return draw_to_string(decimal, inserted<plain<avl>>(60), s); }},
      {"red-black", [](const style& s) { return draw_to_string(decimal, inserted<sums<red_black>>(60), s); },
       [](const style& s) { return draw_to_string(decimal, inserted<plain<red_black>>(60), s); }},
      {"treap", [](const style& s) { return draw_to_string(decimal, inserted<sums<treap>>(60), s); },
       [](const style& s) { return draw_to_string(decimal, inserted<plain<treap>>(60), s); }},
      {"weight-balanced",
       [](const style& s) { return draw_to_string(decimal, inserted<sums<weight_balanced>>(60), s); },
       [](const style& s) { return draw_to_string(decimal, inserted<plain<weight_balanced>>(60), s); }},
      {"AVL, two versions",
       [](const style& s) {
         const sums<avl> a = inserted<sums<avl>>(30);
         return draw_versions_to_string(decimal, {a, remove(7, a)}, s);
       },
       [](const style& s) {
         const plain<avl> a = inserted<plain<avl>>(30);
         return draw_versions_to_string(decimal, {a, remove(7, a)}, s);
       }},
  };
  for (const auto& row : rows) {
    for (const style* s : {&folded, &sizes, &heights}) {
      EXPECT_EQ(row.augmented(*s), row.plain(*s)) << row.name;
    }
    EXPECT_EQ(row.augmented({}), row.plain({})) << row.name << ", the default style";
  }
}

// Numbers are written as the drawing writes every number.
TEST(AugmentedLook, NumbersAreWrittenInTheDrawingsOwnForm) {
  const detail::number_text text;
  const std::pair<std::string, const char*> rows[] = {
      {text(0), "0"},
      {text(-1234567), "-1234567"},
      {text(std::int64_t{INT64_MIN}), "-9223372036854775808"},
      {text(std::uint64_t{UINT64_MAX}), "18446744073709551615"},
      {text(std::uint64_t{INT64_MAX} + 1), "9223372036854775808"},
      {text(std::uint64_t{INT64_MAX}), "9223372036854775807"},
      {text(static_cast<unsigned char>(200)), "200"},
      {text(0.1), "0.1"},
      {text(2.5f), "2.5"},
      {text(1234567.0), "1.23457e+06"},
      {text(true), "true"},
      {text(false), "false"},
  };
  for (const auto& [written, expected] : rows) EXPECT_EQ(written, expected);
}

// The README's picture: the sums of 1 to 7, and 9 added, which made the
// records on its path anew, each with its new sum.
style readme_style() {
  style s;
  s.fit_width_mm = 160;
  return s;
}

std::string readme_picture() {
  const sums<avl> before{1, 2, 3, 4, 5, 6, 7};
  return draw_versions_to_string(summed(), {before, add(9, before)}, readme_style());
}

TEST(AugmentedLook, TheReadmesPicture) {
  EXPECT_TRUE(testing::same_bytes_as_file(std::filesystem::path(JOINERY_DOCS_DIR) / "augmented.svg", readme_picture()));
}

}  // namespace
}  // namespace joinery::drawing::augmented_look_test
