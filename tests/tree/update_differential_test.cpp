// add and remove against the plain steps they stand for: split, then the
// scheme's join (insertion) or merge (removal), written here from the
// generic primitives on trees given as they are. On random sets of every
// size up to a few thousand, and on large ones, the results must be the
// same trees record for record (keys, what the records keep, sizes), share
// exactly the records of the input that the plain steps share, and leave
// the input, or whatever part of it another version holds, as it was. For
// every balancing scheme (schemes.hpp): AVL's fused updates, and every
// scheme's joins on trees handed over, which take apart what they alone
// hold instead of copying it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sanitized.hpp"
#include "schemes.hpp"
#include "tree/tree.hpp"

namespace joinery::update_differential_test {
namespace {

template <class Set>
Set plain_add(int key, const Set& t) {
  constexpr const auto& join = detail::join_of<Set>;
  auto [lesser, found, greater] = split(join, t, key);
  return found ? t : join(std::move(lesser), key, std::move(greater));
}

template <class Set>
Set plain_remove(int key, const Set& t) {
  constexpr const auto& join = detail::join_of<Set>;
  auto [lesser, found, greater] = split(join, t, key);
  return found ? merge(join, std::move(lesser), std::move(greater)) : t;
}

// Each record in pre-order as (key, what it keeps, size), an empty tree as
// a single row of zeros: two trees with the same description have the same
// shape, data and sizes.
struct record_row {
  int key;
  std::int64_t kept;
  std::uint32_t size;
  bool operator==(const record_row&) const = default;
};

template <class Row, class Set>
std::vector<record_row> describe(const Set& t) {
  std::vector<record_row> rows;
  std::vector<const Set*> pending{&t};
  while (!pending.empty()) {
    const Set* at = pending.back();
    pending.pop_back();
    if (!*at) {
      rows.push_back({0, 0, 0});
      continue;
    }
    rows.push_back({(*at)->key, Row::kept(**at), (*at)->size});
    pending.push_back(&(*at)->right);
    pending.push_back(&(*at)->left);
  }
  return rows;
}

template <class Set>
std::unordered_set<const void*> records_of(const Set& t) {
  std::unordered_set<const void*> records;
  std::vector<const Set*> pending{&t};
  while (!pending.empty()) {
    const Set* at = pending.back();
    pending.pop_back();
    if (!*at) continue;
    records.insert(at->get());
    pending.push_back(&(*at)->left);
    pending.push_back(&(*at)->right);
  }
  return records;
}

// Where `got` and `want` hold a record of the input, it must be the same
// record in both: the update shares exactly what the plain steps share.
// (Their shapes are compared apart.)
template <class Set>
std::string sharing_fault(const Set& got, const Set& want, const std::unordered_set<const void*>& input) {
  std::vector<std::pair<const Set*, const Set*>> pending{{&got, &want}};
  while (!pending.empty()) {
    auto [g, w] = pending.back();
    pending.pop_back();
    if (!*g || !*w) continue;
    const bool g_shared = input.count(g->get()) != 0;
    const bool w_shared = input.count(w->get()) != 0;
    if (g_shared != w_shared || (g_shared && g->get() != w->get())) {
      return "at key " + std::to_string((*w)->key) + ": " + (w_shared ? "the input's record" : "a new record") +
             " expected, " + (g_shared ? "an input record" : "a new record") + " found";
    }
    pending.push_back({&(*g)->left, &(*w)->left});
    pending.push_back({&(*g)->right, &(*w)->right});
  }
  return "";
}

enum class update { add, remove };

template <class Set>
Set fused(update u, int key, const Set& t) {
  return u == update::add ? add(key, t) : remove(key, t);
}
template <class Set>
Set fused(update u, int key, Set&& t) {
  return u == update::add ? add(key, std::move(t)) : remove(key, std::move(t));
}
template <class Set>
Set plain(update u, int key, const Set& t) {
  return u == update::add ? plain_add(key, t) : plain_remove(key, t);
}

template <class Row>
class Updates : public ::testing::Test {
 protected:
  using set_type = testing::scheme_set<Row>;
  using int_tree = set_type;
  static std::vector<record_row> describe(const int_tree& t) { return update_differential_test::describe<Row>(t); }

  // A set of `n` keys drawn from 0 to 3n, by random insertions.
  int_tree random_set(std::size_t n, std::set<int>& keys) {
    int_tree t;
    const int top = static_cast<int>(3 * n + 3);
    while (keys.size() < n) {
      const int k = std::uniform_int_distribution<int>(0, top)(random_);
      keys.insert(k);
      t = add(k, std::move(t));
    }
    return t;
  }

  // A key of the set, or one that is not in it.
  int pick(const std::set<int>& keys, bool present) {
    if (present) {
      auto at = keys.begin();
      std::advance(at, std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(random_));
      return *at;
    }
    for (;;) {
      const int k = std::uniform_int_distribution<int>(-1, static_cast<int>(3 * keys.size() + 4))(random_);
      if (keys.count(k) == 0) return k;
    }
  }

  // Nothing, the whole tree, or a subtree at a random depth, held by
  // another version.
  int_tree part_to_keep(const int_tree& t) {
    switch (std::uniform_int_distribution<int>(0, 3)(random_)) {
      case 0:
        return {};
      case 1:
        return t;
      default: {
        int_tree at = t;
        while (at && std::uniform_int_distribution<int>(0, 2)(random_) != 0) {
          at = std::uniform_int_distribution<int>(0, 1)(random_) == 0 ? at->left : at->right;
        }
        return at;
      }
    }
  }

  // One update of `t`, given as it is: the result is the plain one, shares
  // what it shares, and `t` is unchanged; an update that changes nothing
  // returns `t` itself.
  void check_given_as_is(update u, int key, const int_tree& t, bool changes) {
    const std::vector<record_row> before = describe(t);
    const int_tree want = plain(u, key, t);
    const int_tree got = fused(u, key, t);
    ASSERT_EQ(describe(got), describe(want));
    ASSERT_EQ(sharing_fault(got, want, records_of(t)), "");
    if (!changes) {
      ASSERT_EQ(got.get(), t.get());
    }
    ASSERT_EQ(describe(t), before);
  }

  // The same update of `t` handed over, with some part of it held by
  // another version: the result has the plain one's shape, and the part
  // held is unchanged.
  void check_handed_over(update u, int key, int_tree t, bool changes) {
    const int_tree kept = part_to_keep(t);
    const std::vector<record_row> kept_before = describe(kept);
    const std::vector<record_row> want = describe(plain(u, key, t));
    const auto* given = t.get();
    const int_tree got = fused(u, key, std::move(t));
    ASSERT_EQ(describe(got), want);
    if (!changes) {
      ASSERT_EQ(got.get(), given);
    }
    ASSERT_EQ(describe(kept), kept_before);
  }

  // Every kind of update once on `t`, whose keys are `keys`, given as it is
  // and handed over (a copy, so the caller's version shares its root).
  void check_all(const int_tree& t, const std::set<int>& keys) {
    for (update u : {update::add, update::remove}) {
      for (bool present : {true, false}) {
        if (present && keys.empty()) continue;
        const int key = pick(keys, present);
        const bool changes = present == (u == update::remove);
        SCOPED_TRACE(std::string(u == update::add ? "add " : "remove ") + std::to_string(key) + " to " +
                     std::to_string(keys.size()) + " keys");
        check_given_as_is(u, key, t, changes);
        check_handed_over(u, key, t, changes);
      }
    }
  }

  // How many keys the sets of every size reach, and how many a large set
  // holds: AVL's fused updates take their own paths, of which sizes up to a
  // few thousand meet every kind; the other schemes' updates are their
  // joins', met at fewer.
  static constexpr bool has_fused_updates = std::is_same_v<typename Row::balance, avl>;
  static std::size_t largest() {
    return has_fused_updates ? testing::unless_sanitized<std::size_t>(2500, 600)
                             : testing::unless_sanitized<std::size_t>(700, 200);
  }
  static std::size_t large() {
    return has_fused_updates ? testing::unless_sanitized<std::size_t>(100'000, 20'000)
                             : testing::unless_sanitized<std::size_t>(30'000, 8'000);
  }

  std::mt19937 random_{17};
};

TYPED_TEST_SUITE(Updates, testing::scheme_rows);

TYPED_TEST(Updates, EqualThePlainStepsOnSetsOfEverySize) {
  const std::size_t largest = TestFixture::largest();
  for (std::size_t n = 0; n <= largest && !::testing::Test::HasFailure(); ++n) {
    std::set<int> keys;
    const typename TestFixture::int_tree t = this->random_set(n, keys);
    this->check_all(t, keys);
  }
}

// A set that only the update holds: every record on its path is taken
// apart, none copied.
TYPED_TEST(Updates, EqualThePlainStepsOnSetsHandedOverAlone) {
  for (std::size_t n = 0; n <= 1500 && !::testing::Test::HasFailure(); n += 7) {
    for (update u : {update::add, update::remove}) {
      for (bool present : {true, false}) {
        std::set<int> keys;
        typename TestFixture::int_tree t = this->random_set(n, keys);
        if (present && keys.empty()) continue;
        const int key = this->pick(keys, present);
        const std::vector<record_row> want = TestFixture::describe(plain(u, key, t));
        const typename TestFixture::int_tree got = fused(u, key, std::move(t));
        ASSERT_EQ(TestFixture::describe(got), want)
            << (u == update::add ? "add " : "remove ") << key << " to " << n << " keys";
      }
    }
  }
}

TYPED_TEST(Updates, EqualThePlainStepsOnLargeSets) {
  for (int round = 0; round < 2 && !::testing::Test::HasFailure(); ++round) {
    std::set<int> keys;
    typename TestFixture::int_tree t = this->random_set(TestFixture::large(), keys);
    for (int step = 0; step < 3 && !::testing::Test::HasFailure(); ++step) this->check_all(t, keys);
    // A long run of updates on the set handed over, each checked.
    for (int step = 0; step < 80 && !::testing::Test::HasFailure(); ++step) {
      const bool present = step % 2 == 0;
      const update u = step % 4 < 2 ? update::remove : update::add;
      const int key = this->pick(keys, present);
      const std::vector<record_row> want = TestFixture::describe(plain(u, key, t));
      t = fused(u, key, std::move(t));
      ASSERT_EQ(TestFixture::describe(t), want) << "step " << step;
      if (u == update::add) {
        keys.insert(key);
      } else {
        keys.erase(key);
      }
    }
  }
}

// Trees made out of balance with `node`: random search-tree shapes, within
// the height that the fused steps take and beyond it, where they give way
// to the plain steps.
template <class Set>
Set random_shape(int low, int high, std::mt19937& random) {
  // Built from the bottom up by a stack of pending ranges, so that a tall
  // shape needs no deep recursion.
  struct range {
    int low, high, root;
    bool split;
  };
  std::vector<range> pending{{low, high, 0, false}};
  std::vector<Set> made;
  while (!pending.empty()) {
    range r = pending.back();
    pending.pop_back();
    if (r.low > r.high) {
      made.emplace_back();
      continue;
    }
    if (!r.split) {
      r.root = std::uniform_int_distribution<int>(r.low, r.high)(random);
      r.split = true;
      pending.push_back(r);
      pending.push_back({r.root + 1, r.high, 0, false});
      pending.push_back({r.low, r.root - 1, 0, false});
      continue;
    }
    Set right = std::move(made.back());
    made.pop_back();
    Set left = std::move(made.back());
    made.pop_back();
    made.push_back(node(std::move(left), 2 * r.root, std::move(right)));
  }
  return std::move(made.back());
}

TYPED_TEST(Updates, EqualThePlainStepsOnTreesOutOfBalance) {
  for (int n : {1, 2, 5, 40, 200, 700}) {
    for (int round = 0; round < 20 && !::testing::Test::HasFailure(); ++round) {
      const typename TestFixture::int_tree t = random_shape<typename TestFixture::int_tree>(0, n - 1, this->random_);
      std::set<int> keys;
      for (int k = 0; k < n; ++k) keys.insert(2 * k);
      this->check_all(t, keys);
    }
  }
  // A chain far taller than any balanced tree.
  typename TestFixture::int_tree chain;
  std::set<int> keys;
  for (int k = 0; k < 300; ++k) {
    chain = node(std::move(chain), 2 * k, typename TestFixture::int_tree{});
    keys.insert(2 * k);
  }
  this->check_all(chain, keys);
}

}  // namespace
}  // namespace joinery::update_differential_test
