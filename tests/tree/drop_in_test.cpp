// The set and the map where std::set and std::map code expects them: their
// member types and comparisons, construction with a comparison and the
// deduction guides, swapping, the member forms of ranges, a range of a
// temporary, and the algebra as operators. What must hold at compile time
// is stated as static_asserts here, and what must be refused is in
// rejected/. The member forms are checked against std::set and std::map on
// random sets under every balancing scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <concepts>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "schemes.hpp"
#include "tree/tree.hpp"

// A key and its order in a namespace of the user's own: `swap(a, b)` is
// found for containers of them, as for std's.
namespace own_words {

struct word {
  std::string text;
  friend bool operator==(const word&, const word&) = default;
};
struct by_length {
  bool operator()(const word& a, const word& b) const { return a.text.size() < b.text.size(); }
};

inline void swap_them(joinery::set<word, by_length>& a, joinery::set<word, by_length>& b) { swap(a, b); }
inline void swap_them(joinery::map<word, int, by_length>& a, joinery::map<word, int, by_length>& b) { swap(a, b); }

}  // namespace own_words

namespace joinery::drop_in_test {
namespace {

using int_set = set<int>;
using int_map = map<int, long>;

// ------------------------------------------------------------ types

// The member types that std code names, as std's containers have them.
template <class Ours, class Std>
constexpr bool same_member_types = std::is_same_v<typename Ours::key_type, typename Std::key_type>&&
    std::is_same_v<typename Ours::value_type, typename Std::value_type>&&
        std::is_same_v<typename Ours::size_type, typename Std::size_type>&&
            std::is_same_v<typename Ours::difference_type, typename Std::difference_type>&&
                std::is_same_v<typename Ours::reference, typename Std::const_reference>&&
                    std::is_same_v<typename Ours::const_reference, typename Std::const_reference>&&
                        std::is_same_v<typename Ours::pointer, typename Std::const_pointer>&&
                            std::is_same_v<typename Ours::const_pointer, typename Std::const_pointer>&&
                                std::is_same_v<std::iter_value_t<typename Ours::iterator>,
                                               std::iter_value_t<typename Std::const_iterator>>&&
                                    std::is_same_v<std::iter_reference_t<typename Ours::iterator>,
                                                   std::iter_reference_t<typename Std::const_iterator>>;
static_assert(same_member_types<int_set, std::set<int>>);
static_assert(same_member_types<set<std::string>, std::set<std::string>>);
static_assert(same_member_types<int_map, std::map<int, long>>);
static_assert(same_member_types<map<std::string, int>, std::map<std::string, int>>);
static_assert(std::is_same_v<int_map::value_type, std::pair<const int, long>>);
static_assert(std::is_same_v<int_map::mapped_type, long>);
// An entry cannot be moved out through an iterator and stored, as with
// std::map, whose keys are const.
static_assert(!std::indirectly_movable_storable<int_map::iterator, int_map::value_type*>);
static_assert(std::indirectly_movable_storable<int_map::iterator, int_map::value_type*> ==
              std::indirectly_movable_storable<std::map<int, long>::iterator, int_map::value_type*>);

// key_comp() and value_comp() are the Boolean orders of std code, whatever
// order the container keeps inside.
static_assert(std::is_same_v<int_set::key_order, std::compare_three_way>);
static_assert(std::strict_weak_order<int_set::key_compare, int, int>);
static_assert(std::strict_weak_order<int_set::value_compare, int, int>);
static_assert(std::strict_weak_order<int_map::key_compare, int, int>);
static_assert(std::strict_weak_order<int_map::value_compare, int_map::value_type, int_map::value_type>);
static_assert(std::is_same_v<decltype(int_set{}.key_comp()), int_set::key_compare>);
static_assert(std::is_same_v<decltype(int_map{}.value_comp()), int_map::value_compare>);
// Transparent when the order is.
template <class Compare>
concept transparent = requires {
  typename Compare::is_transparent;
};
static_assert(transparent<set<std::string>::key_compare>);
static_assert(!transparent<set<std::string, std::less<std::string>>::key_compare>);

// Keys with no order: the container's type can be asked about, and says no;
// a container of them is refused where it is made (rejected/).
struct unordered {
  int x;
};
static_assert(!std::three_way_comparable<set<unordered>>);
static_assert(!std::three_way_comparable<map<unordered, int>>);
static_assert(!std::equality_comparable<set<unordered>>);
static_assert(std::three_way_comparable<int_set> && std::three_way_comparable<int_map>);

// A temporary's container is not a borrowed range: std's algorithms on it
// do not compile, as on std's containers.
static_assert(!std::ranges::borrowed_range<int_set>);

// ------------------------------------------------------------ comparisons

TEST(Comparisons, KeyCompAndValueCompAreLessThans) {
  const auto greater_lambda = [](int a, int b) { return a > b; };
  EXPECT_TRUE(int_set{}.key_comp()(1, 2));
  EXPECT_FALSE(int_set{}.key_comp()(2, 2));
  EXPECT_FALSE((set<int, std::greater<>>{}.key_comp()(1, 2)));
  EXPECT_TRUE((set<int, std::greater<>>{}.key_comp()(2, 1)));
  EXPECT_TRUE((set<int, decltype(greater_lambda)>{}.key_comp()(2, 1)));
  EXPECT_TRUE(int_map{}.value_comp()({1, 9}, {2, 0}));
  EXPECT_FALSE(int_map{}.value_comp()({1, 0}, {1, 9}));
  EXPECT_TRUE(set<std::string>{}.key_comp()(std::string_view("a"), std::string("b")));
  // What generic code does with them: sort by the container's own order.
  std::vector<int> keys{3, 1, 2};
  std::sort(keys.begin(), keys.end(), set<int, std::greater<>>{}.key_comp());
  EXPECT_EQ(keys, (std::vector<int>{3, 2, 1}));
}

// Strings ordered as usual, and looked up by their first letter too, which
// is equivalent to every key that begins with it.
struct initial {
  char letter;
};
struct by_initial {
  using is_transparent = void;
  // (By compare(): libc++ 14 has no <=> for strings.)
  std::strong_ordering operator()(const std::string& a, const std::string& b) const { return a.compare(b) <=> 0; }
  std::strong_ordering operator()(initial a, const std::string& b) const { return a.letter <=> b.at(0); }
  std::strong_ordering operator()(const std::string& a, initial b) const { return a.at(0) <=> b.letter; }
};
struct less_by_initial {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return by_initial{}(a, b) < 0;
  }
};

TEST(Comparisons, CountUnderATransparentOrderCountsEveryEquivalentKey) {
  const std::vector<std::string> words{"ant", "apple", "axe", "bee", "cat", "cow"};
  const set<std::string, by_initial> ours(words.begin(), words.end());
  const std::set<std::string, less_by_initial> model(words.begin(), words.end());
  const map<std::string, int, by_initial> numbered{{"ant", 1}, {"apple", 2}, {"axe", 3}, {"bee", 4}, {"cow", 5}};
  const struct {
    char letter;
    std::size_t set_count;
    std::size_t map_count;
  } rows[] = {{'a', 3, 3}, {'b', 1, 1}, {'c', 2, 1}, {'d', 0, 0}, {'0', 0, 0}, {'z', 0, 0}};
  for (const auto& row : rows) {
    const initial probe{row.letter};
    EXPECT_EQ(ours.count(probe), row.set_count) << row.letter;
    EXPECT_EQ(ours.count(probe), model.count(probe)) << row.letter;
    EXPECT_EQ(ours.contains(probe), row.set_count != 0) << row.letter;
    const auto [first, last] = ours.equal_range(probe);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(first, last)), row.set_count) << row.letter;
    EXPECT_EQ(numbered.count(probe), row.map_count) << row.letter;
  }
  // A key is equivalent to one key at most.
  EXPECT_EQ(ours.count(std::string("cat")), 1u);
  EXPECT_EQ(ours.count("cab"), 0u);
}

// ------------------------------------------------------------ construction

TEST(Construction, TakesAComparisonAsStdDoes) {
  using descending = set<int, std::greater<>>;
  const std::vector<int> keys{2, 5, 1, 4};
  const std::vector<std::pair<int, long>> entries{{2, 20}, {5, 50}, {1, 10}};
  const std::greater<> comp;
  const struct {
    const char* what;
    descending made;
    std::vector<int> keys;
  } set_rows[] = {
      {"(comp)", descending(comp), {}},
      {"(first, last, comp)", descending(keys.begin(), keys.end(), comp), {5, 4, 2, 1}},
      {"({...}, comp)", descending({3, 1, 2}, comp), {3, 2, 1}},
      {"(first, last, other.key_comp())", descending(keys.begin(), keys.end(), descending{}.key_comp()), {5, 4, 2, 1}},
  };
  for (const auto& row : set_rows) {
    EXPECT_EQ(std::vector<int>(row.made.begin(), row.made.end()), row.keys) << row.what;
  }
  using descending_map = map<int, long, std::greater<>>;
  const struct {
    const char* what;
    descending_map made;
    std::vector<int> keys;
  } map_rows[] = {
      {"(comp)", descending_map(comp), {}},
      {"(first, last, comp)", descending_map(entries.begin(), entries.end(), comp), {5, 2, 1}},
      {"({...}, comp)", descending_map({{3, 0}, {1, 0}}, comp), {3, 1}},
      {"(first, last, other.key_comp())",
       descending_map(entries.begin(), entries.end(), descending_map{}.key_comp()),
       {5, 2, 1}},
  };
  for (const auto& row : map_rows) {
    std::vector<int> made;
    for (const auto& [key, value] : row.made) made.push_back(key);
    EXPECT_EQ(made, row.keys) << row.what;
  }
}

TEST(Construction, DeducesWhatStdDeduces) {
  const std::vector<int> keys{3, 1, 2};
  const std::vector<std::pair<int, long>> pairs{{1, 1}, {2, 2}};
  const std::map<int, long> std_map(pairs.begin(), pairs.end());
  const tree from_range(keys.begin(), keys.end());
  const tree from_list({3, 1, 2}, std::greater<>{});
  const tree by_key_comp(keys.begin(), keys.end(), int_set{}.key_comp());
  const tree ordered(keys.begin(), keys.end(), std::greater<>{});
  const tree from_pointers(keys.data(), keys.data() + keys.size());
  const map map_from_pairs(pairs.begin(), pairs.end());
  const map map_from_std_map(std_map.begin(), std_map.end());
  const map map_ordered(pairs.begin(), pairs.end(), std::greater<>{});
  const map map_of_const_keys{std::pair<const int, long>{1, 1}, std::pair<const int, long>{2, 2}};
  const map map_of_pairs{std::pair{1, 1L}, std::pair{2, 2L}};
  const map map_listed({std::pair{1, 1L}}, std::greater<>{});
  static_assert(std::is_same_v<decltype(from_range), const int_set>);
  static_assert(std::is_same_v<decltype(from_list), const set<int, std::greater<>>>);
  static_assert(std::is_same_v<decltype(by_key_comp), const int_set>);
  static_assert(std::is_same_v<decltype(ordered), const set<int, std::greater<>>>);
  static_assert(std::is_same_v<decltype(from_pointers), const int_set>);
  static_assert(std::is_same_v<decltype(map_from_pairs), const int_map>);
  static_assert(std::is_same_v<decltype(map_from_std_map), const int_map>);
  static_assert(std::is_same_v<decltype(map_ordered), const map<int, long, std::greater<>>>);
  static_assert(std::is_same_v<decltype(map_of_const_keys), const int_map>);
  static_assert(std::is_same_v<decltype(map_of_pairs), const int_map>);
  static_assert(std::is_same_v<decltype(map_listed), const map<int, long, std::greater<>>>);
  EXPECT_EQ(from_range, (int_set{1, 2, 3}));
  EXPECT_EQ(*from_list.begin(), 3);
  EXPECT_EQ(map_of_const_keys, map_from_pairs);
  // An entry compares with std's own entries.
  EXPECT_TRUE(*map_from_pairs.begin() == (std::pair<const int, long>{1, 1}));
  EXPECT_TRUE(std::equal(map_from_std_map.begin(), map_from_std_map.end(), std_map.begin(), std_map.end()));
}

// ------------------------------------------------------------ swap

TEST(Swap, MemberAndUnqualifiedSwapExchangeContainers) {
  int_set a{1, 2};
  int_set b{3};
  const auto* root_a = a.get();
  a.swap(b);
  EXPECT_EQ(b.get(), root_a);
  EXPECT_EQ(a, int_set{3});
  std::swap(a, b);
  EXPECT_EQ(a.get(), root_a);
  std::ranges::swap(a, b);
  EXPECT_EQ(b.get(), root_a);

  set<own_words::word, own_words::by_length> short_words{{"a"}, {"an"}};
  set<own_words::word, own_words::by_length> long_words{{"join"}};
  own_words::swap_them(short_words, long_words);
  EXPECT_EQ(short_words.size(), 1u);
  EXPECT_EQ(long_words.min().text, "a");
  map<own_words::word, int, own_words::by_length> counts{{{"tree"}, 1}};
  map<own_words::word, int, own_words::by_length> none;
  own_words::swap_them(counts, none);
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(none.at(own_words::word{"abcd"}), 1);
  static_assert(noexcept(a.swap(b)) && std::is_nothrow_swappable_v<int_map>);
}

// ------------------------------------------------------------ a temporary's range

int_set temporary_set() { return int_set{1, 2, 3, 4, 5, 6}; }
int_map temporary_map() { return int_map{{1, 10}, {2, 20}, {3, 30}}; }

// The view of a temporary's range holds its tree: walked after the
// temporary is gone, it reads live records (AddressSanitizer would say
// otherwise).
TEST(Ranges, TheRangeOfATemporaryKeepsItsTree) {
  std::vector<int> keys;
  for (const int k : temporary_set().range(2, 5)) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{2, 3, 4}));
  std::vector<long> values;
  for (const auto& [key, value] : temporary_map().range(2, 9)) values.push_back(value);
  EXPECT_EQ(values, (std::vector<long>{20, 30}));
  const auto kept = temporary_set().range(5, 100);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(*kept.begin(), 5);
}

// ------------------------------------------------------------ the forms std users write

TEST(Members, UpdatesThatChangeNothingGiveTheContainerItself) {
  const int_set s{1, 2, 3};
  const int_map m{{1, 10}, {2, 20}};
  const std::vector<int> none;
  const struct {
    const char* what;
    const void* made;
    const void* given;
  } rows[] = {
      {"set insert of an empty range", s.insert(none.begin(), none.end()).get(), s.get()},
      {"set insert of an empty list", s.insert({}).get(), s.get()},
      {"set erase of an empty range", s.erase(s.find(2), s.find(2)).get(), s.get()},
      {"set erase of an inverted range", s.erase(s.find(3), s.find(1)).get(), s.get()},
      {"map insert of a present entry", m.insert({1, -1}).entries().get(), m.entries().get()},
      {"map insert of an empty list", m.insert(std::initializer_list<int_map::value_type>{}).entries().get(),
       m.entries().get()},
      {"map erase of an empty range", m.erase(m.end(), m.end()).entries().get(), m.entries().get()},
  };
  for (const auto& row : rows) EXPECT_EQ(row.made, row.given) << row.what;
  // insert keeps the present value, as std::map's does.
  EXPECT_EQ(m.insert({1, -1}).at(1), 10);
  EXPECT_EQ(m.insert(std::pair{3, 30L}).at(3), 30);
  EXPECT_EQ(m.insert({{1, -1}, {5, 50}}), (int_map{{1, 10}, {2, 20}, {5, 50}}));
  // erase by iterator takes the element as erase by key takes it.
  const int_set many{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(many.erase(many.find(k)).get()->key, many.erase(k).get()->key);
}

// The algebra as operators, and the union of maps that keeps one side's
// values.
TEST(Operators, AreTheSetAlgebra) {
  const int_set a{1, 2, 3, 4};
  const int_set b{3, 4, 5};
  const struct {
    const char* what;
    int_set made;
    int_set expected;
  } rows[] = {
      {"a | b", a | b, {1, 2, 3, 4, 5}}, {"a & b", a & b, {3, 4}},
      {"a - b", a - b, {1, 2}},          {"b - a", b - a, {5}},
      {"a ^ b", a ^ b, {1, 2, 5}},       {"a ^ a", a ^ a, {}},
      {"a ^ {}", a ^ int_set{}, a},      {"{} | b", int_set{} | b, b},
  };
  for (const auto& row : rows) EXPECT_EQ(row.made, row.expected) << row.what;
  EXPECT_EQ((a ^ int_set{}).get(), a.get());
  EXPECT_EQ((int_set{} ^ b).get(), b.get());
  EXPECT_EQ((a | b).get()->key, union_(a, b).get()->key);

  const int_map first{{1, 10}, {2, 20}};
  const int_map second{{2, -2}, {3, -3}};
  EXPECT_EQ(union_(first, second), (int_map{{1, 10}, {2, -2}, {3, -3}}));
  EXPECT_EQ(union_(second, first), (int_map{{1, 10}, {2, 20}, {3, -3}}));
  EXPECT_EQ(union_(first, int_map{}).entries().get(), first.entries().get());
}

// ------------------------------------------------------------ against std, under every scheme

// Each result is checked against the model, and for its scheme's
// invariant.
template <class Row>
class DropIn : public ::testing::Test {
 protected:
  using set_type = testing::scheme_set<Row>;
  using map_type = map<int, int, std::compare_three_way, pooled, typename Row::balance>;

  std::mt19937 random_{2026};

  int key() { return std::uniform_int_distribution<int>(0, 150)(random_); }
  std::vector<int> keys(std::size_t most) {
    std::vector<int> some(std::uniform_int_distribution<std::size_t>(0, most)(random_));
    for (int& k : some) k = key();
    return some;
  }
  // A position in [0, n].
  std::ptrdiff_t at(std::size_t n) {
    return static_cast<std::ptrdiff_t>(std::uniform_int_distribution<std::size_t>(0, n)(random_));
  }

  static void expect_same(const set_type& ours, const std::set<int>& model) {
    ASSERT_EQ(testing::verify_scheme<Row>(ours).fault, "");
    ASSERT_EQ(ours.size(), model.size());
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), model.begin(), model.end()));
  }
  static void expect_same(const map_type& ours, const std::map<int, int>& model) {
    ASSERT_EQ(testing::verify_scheme<Row>(ours.entries()).fault, "");
    ASSERT_EQ(ours.size(), model.size());
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), model.begin(), model.end()));
  }
};

TYPED_TEST_SUITE(DropIn, testing::scheme_rows);

TYPED_TEST(DropIn, SetMembersAgreeWithStdSet) {
  for (int round = 0; round < 300 && !::testing::Test::HasFailure(); ++round) {
    const std::vector<int> start = this->keys(80);
    const typename TestFixture::set_type s(start.begin(), start.end());
    const std::set<int> model(start.begin(), start.end());

    const std::vector<int> more = this->keys(40);
    std::set<int> inserted = model;
    inserted.insert(more.begin(), more.end());
    this->expect_same(s.insert(more.begin(), more.end()), inserted);
    const int a = this->key();
    const int b = this->key();
    std::set<int> listed = model;
    listed.insert({a, b});
    this->expect_same(s.insert({a, b}), listed);

    const std::ptrdiff_t i = this->at(model.size());
    const std::ptrdiff_t j = i + this->at(model.size() - static_cast<std::size_t>(i));
    std::set<int> erased = model;
    erased.erase(std::next(erased.begin(), i), std::next(erased.begin(), j));
    this->expect_same(s.erase(std::next(s.begin(), i), std::next(s.begin(), j)), erased);
    if (!model.empty()) {
      const std::ptrdiff_t k = this->at(model.size() - 1);
      std::set<int> one_less = model;
      one_less.erase(std::next(one_less.begin(), k));
      this->expect_same(s.erase(std::next(s.begin(), k)), one_less);
    }

    const std::vector<int> other_keys = this->keys(80);
    const typename TestFixture::set_type other(other_keys.begin(), other_keys.end());
    const std::set<int> other_model(other_keys.begin(), other_keys.end());
    std::set<int> either, both, only_first, one_side;
    std::set_union(model.begin(), model.end(), other_model.begin(), other_model.end(),
                   std::inserter(either, either.end()));
    std::set_intersection(model.begin(), model.end(), other_model.begin(), other_model.end(),
                          std::inserter(both, both.end()));
    std::set_difference(model.begin(), model.end(), other_model.begin(), other_model.end(),
                        std::inserter(only_first, only_first.end()));
    std::set_symmetric_difference(model.begin(), model.end(), other_model.begin(), other_model.end(),
                                  std::inserter(one_side, one_side.end()));
    this->expect_same(s | other, either);
    this->expect_same(s & other, both);
    this->expect_same(s - other, only_first);
    this->expect_same(s ^ other, one_side);
  }
}

TYPED_TEST(DropIn, MapMembersAgreeWithStdMap) {
  const auto entries_of = [this](std::size_t most) {
    std::vector<std::pair<int, int>> entries;
    for (const int k : this->keys(most)) entries.emplace_back(k, this->key());
    return entries;
  };
  for (int round = 0; round < 300 && !::testing::Test::HasFailure(); ++round) {
    const auto start = entries_of(80);
    const typename TestFixture::map_type m(start.begin(), start.end());
    const std::map<int, int> model(start.begin(), start.end());

    const auto more = entries_of(40);
    std::map<int, int> inserted = model;
    inserted.insert(more.begin(), more.end());
    this->expect_same(m.insert(more.begin(), more.end()), inserted);
    const std::pair<const int, int> entry{this->key(), this->key()};
    std::map<int, int> with_entry = model;
    with_entry.insert(entry);
    this->expect_same(m.insert(entry), with_entry);

    const std::ptrdiff_t i = this->at(model.size());
    const std::ptrdiff_t j = i + this->at(model.size() - static_cast<std::size_t>(i));
    std::map<int, int> erased = model;
    erased.erase(std::next(erased.begin(), i), std::next(erased.begin(), j));
    this->expect_same(m.erase(std::next(m.begin(), i), std::next(m.begin(), j)), erased);
    if (!model.empty()) {
      const std::ptrdiff_t k = this->at(model.size() - 1);
      std::map<int, int> one_less = model;
      one_less.erase(std::next(one_less.begin(), k));
      this->expect_same(m.erase(std::next(m.begin(), k)), one_less);
    }

    // union_ keeps the second map's values, as inserting the second's
    // entries over the first's with insert_or_assign would.
    const auto other_entries = entries_of(80);
    const typename TestFixture::map_type other(other_entries.begin(), other_entries.end());
    std::map<int, int> united(other.begin(), other.end());
    united.insert(model.begin(), model.end());
    this->expect_same(union_(m, other), united);
  }
}

}  // namespace
}  // namespace joinery::drop_in_test
