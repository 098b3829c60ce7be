// Maps: the cases that the model test cannot show. Their shapes are those
// of the sets of their keys, updates that change nothing give the map
// itself, look-ups make no entry, a map is drawn as the tree of its
// entries, and values that cannot be copied or default-constructed go where
// they can.
#include <gtest/gtest.h>

#include <compare>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "draw/draw.hpp"
#include "faults.hpp"
#include "scratch.hpp"
#include "shape.hpp"
#include "tree/tree.hpp"

namespace joinery::map_test {
namespace {

using testing::shape;
using int_map = map<int, int>;

// The map of keys added in this order, each with ten times itself.
int_map inserted(std::initializer_list<int> keys) {
  int_map m;
  for (const int k : keys) m = m.insert(k, 10 * k);
  return m;
}

const int_map p7 = inserted({1, 2, 3, 4, 5, 6, 7});
const int_map t1 = inserted({1, 2, 3, 4, 5, 6});
const int_map t2 = inserted({5, 6, 7, 8, 9, 10});
const auto sum = [](int a, int b) { return a + b; };

// The shapes that the set operations give the sets of the same keys.
TEST(Shapes, AreThoseOfTheSetsOfTheSameKeys) {
  const struct {
    const char* what;
    int_map made;
    const char* set_shape;
  } rows[] = {
      {"1 to 7 inserted", p7, "((1 2 3) 4 (5 6 7))"},
      {"7 down to 1 inserted", inserted({7, 6, 5, 4, 3, 2, 1}), "((1 2 3) 4 (5 6 7))"},
      {"1 to 10 inserted", inserted({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "((1 2 3) 4 ((5 6 7) 8 (9 10 .)))"},
      {"1 10 9 8 2 3 4 5 7 6 inserted", inserted({1, 10, 9, 8, 2, 3, 4, 5, 7, 6}), "((1 2 (3 4 5)) 6 ((. 7 8) 9 10))"},
      {"4 erased", p7.erase(4), "((1 2 .) 3 (5 6 7))"},
      {"4 1 7 2 erased", p7.erase(4).erase(1).erase(7).erase(2), "(3 5 6)"},
      {"inserted or assigned", p7.insert_or_assign(8, 0).insert_or_assign(3, 0), "((1 2 3) 4 (5 6 (7 8 .)))"},
      {"updated", p7.update(0, [](int v) { return v + 1; }).update(5, [](int v) { return v + 1; }),
       "(((. 0 1) 2 3) 4 (5 6 7))"},
      {"union_with(t1, t2)", union_with(sum, t1, t2), "(((1 2 3) 4 (5 6 7)) 8 (9 10 .))"},
      {"union_with(t2, t1)", union_with(sum, t2, t1), "((1 2 3) 4 ((5 6 7) 8 (9 10 .)))"},
      {"union_with(p7, p7)", union_with(sum, p7, p7), "((1 2 3) 4 (5 6 7))"},
      {"inter(t1, t2)", inter(t1, t2), "(5 6 .)"},
      {"diff(t1, t2)", diff(t1, t2), "(1 2 (3 4 .))"},
      {"diff(t2, t1)", diff(t2, t1), "(7 8 (9 10 .))"},
      {"split_at(3).second", p7.split_at(3).second, "((. 4 5) 6 7)"},
      {"map_values", map_values([](int v) { return -v; }, inserted({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
       "((1 2 3) 4 ((5 6 7) 8 (9 10 .)))"},
      {"built from ascending entries", int_map{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, "((1 2 3) 4 (5 6 .))"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(shape(row.made.entries()), row.set_shape) << row.what;
    EXPECT_EQ(testing::verify(row.made.entries()).fault, "") << row.what;
  }
}

TEST(Shapes, ANewValueCopiesOnlyThePathToItsKey) {
  const int_map m = p7.insert_or_assign(5, 0);
  EXPECT_EQ(m.at(5), 0);
  EXPECT_EQ(p7.at(5), 50);
  // The path is 4, 6, 5: the subtrees beside it are p7's own.
  EXPECT_EQ(m.entries()->left.get(), p7.entries()->left.get());
  EXPECT_EQ(m.entries()->right->right.get(), p7.entries()->right->right.get());
  EXPECT_NE(m.entries()->right.get(), p7.entries()->right.get());
}

// Values combined by union_with come in the order (first map's, second's),
// under the second map's copy of the key.
TEST(UnionWith, CombinesTheFirstMapsValueWithTheSeconds) {
  const int_map m = union_with([](int a, int b) { return 100 * a + b; }, int_map{{1, 1}, {2, 2}}, int_map{{2, 3}});
  EXPECT_EQ(std::vector<int_map::value_type>(m.begin(), m.end()), (std::vector<int_map::value_type>{{1, 1}, {2, 203}}));
  EXPECT_EQ(inter(int_map{{1, 1}, {2, 2}}, int_map{{2, 3}, {4, 4}}), (int_map{{2, 3}}));
  EXPECT_EQ(diff(int_map{{1, 1}, {2, 2}}, int_map{{2, 3}, {4, 4}}), (int_map{{1, 1}}));
}

TEST(Identity, AnUpdateThatChangesNothingGivesTheMapItself) {
  const int_map empty_map;
  const struct {
    const char* what;
    int_map made;
    const int_map& given;
  } rows[] = {
      {"insert of a present key", p7.insert(3, -1), p7},
      {"erase of an absent key", p7.erase(9), p7},
      {"union_with an empty second", union_with(sum, p7, empty_map), p7},
      {"union_with an empty first", union_with(sum, empty_map, p7), p7},
      {"diff with an empty second", diff(p7, empty_map), p7},
      {"take of all", p7.take(7), p7},
      {"drop of none", p7.drop(0), p7},
      {"insert of a present key, handed over", int_map(p7).insert(3, -1), p7},
  };
  for (const auto& row : rows) EXPECT_EQ(row.made.entries().get(), row.given.entries().get()) << row.what;
  EXPECT_EQ(p7.insert(3, -1).at(3), 30);
  // A present key given a value, even its own, makes a new map.
  EXPECT_NE(p7.insert_or_assign(3, 30).entries().get(), p7.entries().get());
}

TEST(LookUps, AtFailsOnAKeyThatIsNotThere) {
  EXPECT_THROW((void)int_map{}.at(1), std::out_of_range);
  EXPECT_THROW((void)p7.at(0), std::out_of_range);
  EXPECT_THROW((void)p7.at(8), std::out_of_range);
  EXPECT_THROW((void)int_map{}.min(), std::out_of_range);
  EXPECT_THROW((void)p7.nth(7), std::out_of_range);
  EXPECT_EQ(p7.at(7), 70);
}

// Temperatures ordered by their degrees, looked up by a plain number of
// degrees, which cannot become a temperature.
struct celsius {
  int degrees;
};
struct by_degrees {
  using is_transparent = void;
  std::strong_ordering operator()(celsius a, celsius b) const { return a.degrees <=> b.degrees; }
  std::strong_ordering operator()(int a, celsius b) const { return a <=> b.degrees; }
  std::strong_ordering operator()(celsius a, int b) const { return a.degrees <=> b; }
};
static_assert(!std::is_convertible_v<int, celsius>);

TEST(LookUps, TakeAProbeThatCannotBecomeAKey) {
  const map<celsius, std::string, by_degrees> water{
      {celsius{100}, "boils"}, {celsius{0}, "freezes"}, {celsius{37}, "warms"}, {celsius{4}, "is densest"}};
  EXPECT_TRUE(water.contains(37));
  EXPECT_FALSE(water.contains(36));
  EXPECT_EQ(water.at(100), "boils");
  EXPECT_THROW((void)water.at(50), std::out_of_range);
  EXPECT_EQ(water.find(4)->second, "is densest");
  EXPECT_EQ(water.find(5), water.end());
  EXPECT_EQ(water.lower_bound(5)->first.degrees, 37);
  EXPECT_EQ(water.upper_bound(37)->first.degrees, 100);
  EXPECT_EQ(water.rank(5), 2u);
  EXPECT_EQ(water.count_range(0, 100), 3u);
  // The default order is transparent too, and a literal becomes a key.
  const map<std::string, int> ages{{"ada", 36}, {"alan", 41}};
  EXPECT_EQ(ages.at(std::string_view("alan")), 41);
  EXPECT_EQ(ages.at("ada"), 36);
}

// A value that counts its copies.
struct counted {
  static inline int copies = 0;
  int n = 0;
  counted() = default;
  explicit counted(int v) : n(v) {}
  counted(const counted& other) : n(other.n) { ++copies; }
  counted& operator=(const counted&) = default;
};

TEST(LookUps, MakeNoEntry) {
  map<int, counted> m;
  for (int k = 0; k < 100; ++k) m = std::move(m).insert(k, counted(k));
  const int before = counted::copies;
  EXPECT_TRUE(m.contains(40));
  EXPECT_EQ(m.find(41)->second.n, 41);
  EXPECT_EQ(m.at(42).n, 42);
  EXPECT_EQ(m.lower_bound(43)->second.n, 43);
  EXPECT_EQ(m.rank(44), 44u);
  EXPECT_EQ(m.count_range(10, 20), 10u);
  EXPECT_EQ(m.insert(45, counted(0)).entries().get(), m.entries().get());
  EXPECT_EQ(m.erase(100).entries().get(), m.entries().get());
  EXPECT_EQ(counted::copies, before);
}

TEST(MapComparators, TheStdConventionIsAccepted) {
  const map<int, char, std::greater<>> descending{{1, 'a'}, {3, 'c'}, {2, 'b'}};
  EXPECT_EQ(descending.begin()->second, 'c');
  EXPECT_EQ(descending.rank(1), 2u);
  const auto by_length = [](const std::string& a, const std::string& b) { return a.size() < b.size(); };
  const map<std::string, int, decltype(by_length)> words =
      map<std::string, int, decltype(by_length)>{}.insert("tree", 1).insert("join", 2).insert("avl", 3);
  EXPECT_EQ(words.size(), 2u);
  EXPECT_EQ(words.at("four"), 1);
  EXPECT_EQ(words.min().first, "avl");
}

TEST(Values, CompareByEntriesWhateverTheShapes) {
  const int_map up = inserted({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  std::vector<int_map::value_type> entries;
  for (int k = 1; k <= 10; ++k) entries.emplace_back(k, 10 * k);
  const int_map built(entries.begin(), entries.end());
  ASSERT_NE(shape(up.entries()), shape(built.entries()));
  EXPECT_EQ(up, built);
  EXPECT_NE(up, up.insert_or_assign(6, 61));
  EXPECT_LT(up, up.insert_or_assign(6, 61));
  EXPECT_LT(up.erase(10), up);
  EXPECT_LT((int_map{{0, 0}}), up.erase(1).erase(2));
  EXPECT_GT(up.erase(1), up);
  EXPECT_EQ(int_map{} <=> int_map{}, std::strong_ordering::equal);
  EXPECT_EQ(std::hash<int_map>{}(up), std::hash<int_map>{}(built));
  EXPECT_NE(std::hash<int_map>{}(up), std::hash<int_map>{}(up.insert_or_assign(6, 61)));
  std::ostringstream text;
  text << up.take(2) << " " << int_map{};
  EXPECT_EQ(text.str(), "{1: 10, 2: 20} {}");
}

// Drawn, a map is the tree of its entries, the printer given each entry;
// with a printer of the key alone it is the picture of the set of its keys.
TEST(Drawing, AMapIsDrawnAsTheTreeOfItsEntries) {
  const testing::scratch_dir dir;
  const map<int, std::string> words{{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}};
  drawing::draw([](const std::pair<int, std::string>& e) { return std::to_string(e.first) + "=" + e.second; },
                dir / "entries.svg", words.entries());
  const std::string picture = testing::read_file(dir / "entries.svg");
  for (const char* label : {"1=one", "2=two", "3=three", "4=four"}) {
    EXPECT_NE(picture.find(label), std::string::npos) << label;
  }
  drawing::draw([](const std::pair<int, std::string>& e) { return std::to_string(e.first); }, dir / "keys.svg",
                words.entries());
  drawing::draw([](int k) { return std::to_string(k); }, dir / "set.svg", tree<int>{1, 2, 3, 4});
  EXPECT_EQ(testing::read_file(dir / "keys.svg"), testing::read_file(dir / "set.svg"));
}

// Values that cannot be copied: built by moving entries in, then read,
// walked, mapped and folded.
TEST(Values, MoveOnlyValuesAreBuiltReadAndMapped) {
  std::vector<std::pair<int, std::unique_ptr<int>>> given;
  for (const int k : {5, 3, 8, 1, 3}) given.emplace_back(k, std::make_unique<int>(10 * k));
  const map<int, std::unique_ptr<int>> m(std::make_move_iterator(given.begin()), std::make_move_iterator(given.end()));
  EXPECT_EQ(m.size(), 4u);
  EXPECT_EQ(*m.at(8), 80);
  EXPECT_EQ(*m.find(3)->second, 30);
  int total = 0;
  for (const auto& [key, value] : m) total += *value;
  EXPECT_EQ(total, 170);
  const map<int, int> values = map_values([](const std::unique_ptr<int>& p) { return *p + 1; }, m);
  EXPECT_EQ(values, (map<int, int>{{1, 11}, {3, 31}, {5, 51}, {8, 81}}));
  EXPECT_EQ(fold([](int key, const std::unique_ptr<int>& p, int a) { return a + key * *p; }, m, 0), 990);
  const auto boxed = map_values([](int v) { return std::make_unique<int>(v); }, values);
  EXPECT_EQ(*boxed.at(5), 51);
}

// Values with no default: everything but update, which makes one for an
// absent key.
struct no_default {
  explicit no_default(int v) : n(v) {}
  int n;
  friend bool operator==(const no_default&, const no_default&) = default;
};

template <class Map>
concept updatable = requires(const Map& m) {
  m.update(1, [](const auto& v) { return v; });
};
static_assert(updatable<int_map>);
static_assert(!updatable<map<int, no_default>>);

TEST(Values, ValuesWithNoDefaultAreInsertedCombinedAndErased) {
  using nd_map = map<int, no_default>;
  const nd_map a = nd_map{}.insert(1, no_default(1)).insert(2, no_default(2)).insert_or_assign(1, no_default(3));
  const nd_map b = nd_map{}.insert(2, no_default(20)).insert(4, no_default(40));
  const nd_map u = union_with([](const no_default& x, const no_default& y) { return no_default(x.n + y.n); }, a, b);
  EXPECT_EQ(u, (nd_map{{1, no_default(3)}, {2, no_default(22)}, {4, no_default(40)}}));
  EXPECT_EQ(inter(a, b), (nd_map{{2, no_default(20)}}));
  EXPECT_EQ(diff(a, b), (nd_map{{1, no_default(3)}}));
  EXPECT_EQ(u.erase(2).erase(1).erase(4), nd_map{});
}

// A step that throws leaves the map given as it was and no record behind.
using counted_map = map<int, int, std::compare_three_way, testing::faulty_storage>;

TEST(Failures, AThrowingStepLeavesNoRecordBehind) {
  using testing::faults;
  counted_map m;
  for (int k = 0; k < 50; ++k) m = m.insert(k, k);
  const long live = faults::live_records;
  const auto refuse = [](int v) -> int {
    if (v == 30) throw std::runtime_error("refused");
    return v;
  };
  EXPECT_THROW((void)m.update(30, refuse), std::runtime_error);
  EXPECT_THROW((void)map_values(refuse, m), std::runtime_error);
  EXPECT_THROW((void)union_with([](int, int) -> int { throw std::runtime_error("refused"); }, m, m.take(10)),
               std::runtime_error);
  EXPECT_EQ(faults::live_records, live);
  EXPECT_EQ(m.size(), 50u);
  EXPECT_EQ(m.at(30), 30);
  // A record that cannot be made, part way up a copied path.
  EXPECT_FALSE(testing::runs_to_its_end(2, [&] { (void)m.insert_or_assign(0, -1); }));
  EXPECT_EQ(faults::live_records, live);
  EXPECT_EQ(m.at(0), 0);
}

// Deeper than any balanced tree: a chain of a million entries made with
// `node` is mapped, folded and released without deepening the stack.
TEST(Degenerate, AChainOfAMillionEntriesIsMappedAndFolded) {
  constexpr int n = 1'000'000;
  int_map::entries_type chain;
  for (int k = n; k >= 1; --k) chain = node(int_map::entries_type{}, {k, k}, std::move(chain));
  const int_map m(std::move(chain));
  const auto doubled = map_values([](int v) { return 2 * static_cast<long long>(v); }, m);
  EXPECT_EQ(doubled.entries()->height, n);
  EXPECT_EQ(fold([](int, long long v, long long a) { return a + v; }, doubled, 0LL),
            static_cast<long long>(n) * (n + 1));
  EXPECT_EQ(doubled.at(n), 2LL * n);
}

}  // namespace
}  // namespace joinery::map_test
