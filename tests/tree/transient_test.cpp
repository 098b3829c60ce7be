// The transient set (and the map's), for every balancing scheme and for
// the augmented scheme over each: random updates checked against std::set
// (std::map) after every step, for the scheme's invariant and every
// record's augmented value too, with persistent trees taken from it and
// given to it along the way, each checked unchanged at the end, record for
// record; and every update with each of its fallible steps (an allocation,
// a key's copy, a comparison, an augmented combination) failing in turn,
// after which the transient must be as it was, and nothing be left
// alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "augmented.hpp"
#include "faults.hpp"
#include "schemes.hpp"
#include "tree/augmented_map.hpp"
#include "tree/tree.hpp"

namespace joinery::transient_test {
namespace {

// A row of the augmented scheme over a row's scheme: the same invariant,
// and every record's augmented value (the tests' traced one).
template <class Row>
struct augmented_row : Row {
  using base_row = Row;
  using balance = augmented<testing::traced, typename Row::balance>;
};

using rows =
    ::testing::Types<testing::avl_row, testing::weight_balanced_row, testing::red_black_row, testing::treap_row,
                     augmented_row<testing::avl_row>, augmented_row<testing::weight_balanced_row>,
                     augmented_row<testing::red_black_row>, augmented_row<testing::treap_row>>;

template <class Tree>
inline constexpr bool is_augmented = joinery::detail::is_augmented<typename Tree::balance_type>::value;

void push_value(std::vector<std::int64_t>& out, std::int64_t v) { out.push_back(v); }
void push_value(std::vector<std::int64_t>& out, const testing::trace& v) {
  out.insert(out.end(), {v.sum, v.max, static_cast<std::int64_t>(v.scale), static_cast<std::int64_t>(v.shift)});
}

// Each record's key, size, what its scheme keeps and its augmented value,
// top down: two trees give the same list exactly when they are the same
// tree record for record.
template <class Row, class Tree>
std::vector<std::int64_t> records_of(const Tree& t) {
  std::vector<std::int64_t> out;
  std::vector<const Tree*> pending{&t};
  while (!pending.empty()) {
    const Tree* at = pending.back();
    pending.pop_back();
    if (!*at) {
      out.push_back(-1);
      continue;
    }
    const auto& key = (*at)->key;
    if constexpr (std::is_same_v<typename Tree::key_type, int>) {
      out.push_back(key);
    } else {
      out.push_back(key.value);
    }
    out.push_back((*at)->size);
    out.push_back(Row::kept(**at));
    if constexpr (is_augmented<Tree>) push_value(out, (*at)->augmented_value);
    pending.push_back(&(*at)->right);
    pending.push_back(&(*at)->left);
  }
  return out;
}

template <class Row>
class TransientModel : public ::testing::Test {};
TYPED_TEST_SUITE(TransientModel, rows);

// The scheme's invariant, every augmented value and the keys.
template <class Row, class Tree>
void expect_sound(const Tree& t) {
  const testing::verdict verdict = testing::verify_scheme<Row>(t);
  ASSERT_EQ(verdict.fault, "");
  if constexpr (is_augmented<Tree>) {
    ASSERT_EQ(testing::verify_augmented(t), "");
  }
}

template <class Row, class Tree>
void expect_matches(const Tree& t, const std::set<int>& keys) {
  expect_sound<Row>(t);
  ASSERT_EQ(t.size(), keys.size());
  ASSERT_EQ(elements(t), std::vector<int>(keys.begin(), keys.end()));
}

// A persistent tree kept with what it held when taken.
template <class Tree>
struct kept_tree {
  Tree tree;
  std::vector<std::int64_t> records;
  std::set<int> keys;
};

// Two transients and the persistent trees taken along the way: updates
// land on records that a transient owns, that the two share (one copied
// from the other) and that persistent trees share (taken from a
// transient, or given to one, handed over or as it is).
TYPED_TEST(TransientModel, AgreesWithStdSetAndLeavesPersistentTreesAsTheyWere) {
  using set = testing::scheme_set<TypeParam>;
  using transient = typename set::transient;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    const int range = seed % 2 == 0 ? 60 : 2000;
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    transient live[2];
    std::set<int> model[2];
    std::vector<kept_tree<set>> kept;
    for (int step = 0; step < 4000 && !::testing::Test::HasFailure(); ++step) {
      const int which = uniform(0, 1);
      transient& t = live[which];
      std::set<int>& m = model[which];
      const int k = uniform(0, range);
      switch (uniform(0, 99)) {
        case 0:
          kept.push_back({t.persistent(), {}, m});
          kept.back().records = records_of<TypeParam>(kept.back().tree);
          break;
        case 1:
          if (!kept.empty()) {
            const auto& given = kept[static_cast<std::size_t>(uniform(0, static_cast<int>(kept.size()) - 1))];
            t = transient(given.tree);
            m = given.keys;
          }
          break;
        case 2: {
          // A tree that nothing else holds, handed over.
          set given;
          m.clear();
          for (int i = 0; i < 50; ++i) {
            const int g = uniform(0, range);
            given = add(g, std::move(given));
            m.insert(g);
          }
          t = transient(std::move(given));
          break;
        }
        case 3:
          live[1 - which] = t;
          model[1 - which] = m;
          break;
        case 4:
          t.clear();
          m.clear();
          break;
        default:
          if (uniform(0, 1) == 0) {
            ASSERT_EQ(t.insert(k), m.insert(k).second) << "insert " << k;
          } else {
            // Mostly keys that are there.
            const auto near = m.lower_bound(k);
            const int gone = uniform(0, 2) == 0 || near == m.end() ? k : *near;
            ASSERT_EQ(t.erase(gone), m.erase(gone)) << "erase " << gone;
          }
      }
      ASSERT_EQ(t.size(), m.size());
      expect_matches<TypeParam>(t.persistent(), m);
    }
    for (int i = 0; i < 2; ++i) expect_matches<TypeParam>(live[i].persistent(), model[i]);
    for (const auto& k : kept) {
      expect_matches<TypeParam>(k.tree, k.keys);
      EXPECT_EQ(records_of<TypeParam>(k.tree), k.records);
    }
  }
}

// Every key inserted in an order of its own and removed in another, each
// state checked: every path and rotation of the removal, down to the empty
// tree. The tree taken when full is unchanged at the end.
TYPED_TEST(TransientModel, FillsAndEmpties) {
  using set = testing::scheme_set<TypeParam>;
  std::vector<int> keys(3000);
  for (int i = 0; i < 3000; ++i) keys[static_cast<std::size_t>(i)] = i;
  std::mt19937 random(7);
  std::shuffle(keys.begin(), keys.end(), random);
  typename set::transient t;
  for (int k : keys) {
    ASSERT_TRUE(t.insert(k));
    ASSERT_NO_FATAL_FAILURE(expect_sound<TypeParam>(t.persistent()));
  }
  const set full = t.persistent();
  const std::vector<std::int64_t> full_records = records_of<TypeParam>(full);
  std::shuffle(keys.begin(), keys.end(), random);
  std::set<int> model(keys.begin(), keys.end());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(t.erase(keys[i]), 1u);
    model.erase(keys[i]);
    ASSERT_NO_FATAL_FAILURE(expect_matches<TypeParam>(t.persistent(), model));
  }
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.persistent().get(), nullptr);
  EXPECT_EQ(records_of<TypeParam>(full), full_records);
}

TEST(Transient, GivesItsTreeInConstantTimeAndChangesNothingItNeedNot) {
  const tree<int> start{1, 2, 3, 4, 5, 6, 7};
  tree<int>::transient t(start);
  EXPECT_EQ(t.persistent().get(), start.get());
  EXPECT_FALSE(t.insert(4));
  EXPECT_EQ(t.erase(9), 0u);
  EXPECT_EQ(t.persistent().get(), start.get());
  EXPECT_TRUE(t.insert(8));
  EXPECT_NE(t.persistent().get(), start.get());
  EXPECT_EQ(elements(start), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(elements(t.persistent()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  const tree<int> given = std::move(t).persistent();
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(given.size(), 8u);
  EXPECT_EQ(given.rank(8), 7u);
}

// An AVL transient changes its own records in place: an insertion takes
// one record and a removal none.
TEST(Transient, ChangesItsOwnRecordsInPlace) {
  using testing::faults;
  using set = tree<testing::faulty_key, std::compare_three_way, testing::faulty_storage>;
  const long records_before = faults::live_records;
  {
    set::transient t;
    for (int k = 0; k < 1000; ++k) ASSERT_TRUE(t.insert(testing::faulty_key(k * 7 % 1000)));
    EXPECT_EQ(faults::live_records - records_before, 1000);
    for (int k = 0; k < 1000; k += 3) {
      // Any allocation or key copy would fail.
      EXPECT_TRUE(testing::runs_to_its_end(0, [&] { ASSERT_EQ(t.erase(testing::faulty_key(k)), 1u); }));
    }
    EXPECT_EQ(static_cast<std::size_t>(faults::live_records - records_before), t.size());
    EXPECT_FALSE(testing::runs_to_its_end(0, [&] { (void)t.insert(testing::faulty_key(3)); }));
    EXPECT_TRUE(testing::runs_to_its_end(1, [&] { (void)t.insert(testing::faulty_key(3)); }));
  }
  EXPECT_EQ(faults::live_records, records_before);
}

// A map's transient against std::map: values added, assigned and erased,
// with persistent maps taken along the way and checked unchanged at the end.
TYPED_TEST(TransientModel, OfAMapAgreesWithStdMap) {
  using map_type = map<int, int, std::compare_three_way, pooled, typename TypeParam::balance>;
  using model = std::map<int, int>;
  std::mt19937 random(11);
  const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  typename map_type::transient t;
  model m;
  std::vector<std::pair<map_type, model>> kept;
  const auto expect_equal = [](const map_type& got, const model& want) {
    ASSERT_NO_FATAL_FAILURE(expect_sound<TypeParam>(got.entries()));
    using entries = std::vector<std::pair<int, int>>;
    ASSERT_EQ(entries(got.begin(), got.end()), entries(want.begin(), want.end()));
  };
  for (int step = 0; step < 6000 && !::testing::Test::HasFailure(); ++step) {
    const int k = uniform(0, 300);
    const int v = uniform(0, 1000);
    switch (uniform(0, 9)) {
      case 0:
        kept.emplace_back(t.persistent(), m);
        break;
      case 1:
        ASSERT_EQ(t.insert_or_assign(k, v), m.insert_or_assign(k, v).second);
        break;
      case 2:
      case 3:
      case 4:
        ASSERT_EQ(t.erase(k), m.erase(k));
        break;
      default:
        ASSERT_EQ(t.insert(k, v), m.insert({k, v}).second);
    }
    ASSERT_EQ(t.size(), m.size());
    ASSERT_EQ(t.contains(k), m.count(k) != 0);
    expect_equal(t.persistent(), m);
  }
  expect_equal(std::move(t).persistent(), m);
  for (const auto& [taken, then] : kept) expect_equal(taken, then);
}

// The sums of the keys below each record, for the sets of faulty keys,
// whose combination is a fallible step, as one that allocates would be.
struct faulty_sum {
  using value_type = std::int64_t;
  static std::int64_t of(const testing::faulty_key& k) { return k.value; }
  static std::int64_t combine(std::int64_t a, std::int64_t b) {
    testing::faults::step<std::bad_alloc>();
    return a + b;
  }
  static std::int64_t identity() { return 0; }
};

// The scheme of a row's sets of faulty keys.
template <class Row>
struct faulty_scheme {
  using type = typename Row::balance;
};
template <class Row>
struct faulty_scheme<augmented_row<Row>> {
  using type = augmented<faulty_sum, typename Row::balance>;
};

template <class Row>
class TransientFaults : public ::testing::Test {};
TYPED_TEST_SUITE(TransientFaults, rows);

// Each update, on a transient that owns its records, one that shares them
// all with a persistent tree and one that shares part of them, with its
// n-th fallible step failing for n = 0, 1, ... until it runs to its end:
// after each failure the transient is the very tree it was, record for
// record, and so is the persistent tree; no key or record is left alive.
TYPED_TEST(TransientFaults, LeaveTheTransientAsItWas) {
  using testing::faulty_key;
  using set = tree<faulty_key, testing::faulty_order, testing::faulty_storage, typename faulty_scheme<TypeParam>::type>;
  using transient = typename set::transient;
  struct update {
    const char* name;
    int key;  // -1: the root's
    bool insert;
  };
  for (const update u : {update{"insert", 201, true}, update{"insert past the greatest", 1000, true},
                         update{"erase a leaf's key", 399, false}, update{"erase a key with two subtrees", 148, false},
                         update{"erase the root's key", -1, false}, update{"insert a key present", 37, true},
                         update{"erase a key absent", 1, false}}) {
    for (int sharing = 0; sharing < 3; ++sharing) {
      const testing::fault_trial trial = testing::fail_each_step_in_turn([&](long n) {
        transient t;
        for (int i = 0; i < 200; ++i) (void)t.insert(faulty_key(i * 37 % 400));
        set other;
        if (sharing == 1) other = t.persistent();
        if (sharing == 2) other = t.persistent()->left;
        const int key = u.key >= 0 ? u.key : t.persistent()->key.value;
        const std::vector<std::int64_t> before = records_of<TypeParam>(t.persistent());
        const std::vector<std::int64_t> other_before = records_of<TypeParam>(other);
        const faulty_key k(key);
        bool done = false;
        try {
          done = testing::runs_to_its_end(n, [&] {
            if (u.insert) {
              (void)t.insert(k);
            } else {
              (void)t.erase(k);
            }
          });
        } catch (const testing::comparison_refused&) {
        }
        if (!done) {
          EXPECT_EQ(records_of<TypeParam>(t.persistent()), before)
              << u.name << ", sharing " << sharing << ", step " << n;
        }
        EXPECT_EQ(records_of<TypeParam>(other), other_before) << u.name << ", sharing " << sharing << ", step " << n;
        EXPECT_EQ(testing::verify_scheme<TypeParam>(t.persistent()).fault, "") << u.name;
        if constexpr (is_augmented<set>) {
          EXPECT_EQ(testing::verify_augmented(t.persistent()), "") << u.name;
        }
        return done;
      });
      EXPECT_EQ(trial.fault, "") << u.name << ", sharing " << sharing;
    }
  }
}

}  // namespace
}  // namespace joinery::transient_test
