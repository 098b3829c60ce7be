// Every operation that makes records, run with each of its fallible steps
// failing in turn: the n-th allocation of a record or copy of a key fails,
// for n = 0, 1, ... until the operation runs to its end. The trees are
// handed over alone, handed over while another version holds part of them,
// or given as they are. After each failure the part held elsewhere is as it
// was, and once everything is dropped no key and no record is left alive;
// the run that succeeds gives the result of a run without faults. Every
// row runs for every balancing scheme (schemes.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "faults.hpp"
#include "schemes.hpp"
#include "tree/tree.hpp"

namespace joinery::faults_test {
namespace {

using testing::faulty_key;
template <class Row>
using faulty_tree = tree<faulty_key, std::compare_three_way, testing::faulty_storage, typename Row::balance>;
using testing::fail_each_step_in_turn;
using testing::runs_to_its_end;

// `count` keys whose shape, built by pseudo-random insertions, is the same
// on every run; even keys, so that odd ones are absent.
template <class Tree>
Tree scattered(std::uint32_t seed, int count) {
  Tree t;
  std::uint32_t state = seed;
  for (int i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    t = add(faulty_key(static_cast<int>(state >> 20) * 2), std::move(t));
  }
  return t;
}
template <class Tree>
Tree given_tree() {
  return scattered<Tree>(1, 300);
}
template <class Tree>
Tree other_tree() {
  return scattered<Tree>(5, 60);
}

// The keys in pre-order and what each record keeps (an AVL height, ...), an
// empty tree as -1: a result compared with another's shape, and a part kept
// with what it was.
template <class Tree>
void describe(const Tree& t, std::vector<std::int64_t>& out) {
  std::vector<const Tree*> pending{&t};
  while (!pending.empty()) {
    const Tree* at = pending.back();
    pending.pop_back();
    if (!*at) {
      out.push_back(-1);
      continue;
    }
    out.push_back((*at)->key.value);
    out.push_back(testing::row_of<Tree>::kept(**at));
    pending.push_back(&(*at)->right);
    pending.push_back(&(*at)->left);
  }
}
template <class Tree>
std::vector<std::int64_t> described(const Tree& t) {
  std::vector<std::int64_t> out;
  describe(t, out);
  return out;
}

// Keys chosen from the tree so that the rows take different ways through
// the operations: single- and multi-level joins, rotations, a removal whose
// merge walks the lesser half's spine into the records of the input.
enum class chosen {
  least_minus_one,
  greatest_plus_one,
  odd_in_the_middle,
  odd_a_third_in,
  in_the_middle,
  root_key,
  with_left_subtree,  // the root's right child
  leaf_key,           // down the tree, left and right in turn, to a record with no children
  near_the_top,
};

template <class Tree>
int key_of(chosen which, const Tree& t) {
  switch (which) {
    case chosen::least_minus_one:
      return t.min().value - 1;
    case chosen::greatest_plus_one:
      return t.max().value + 1;
    case chosen::odd_in_the_middle:
      return t.nth(t.size() / 2).value + 1;
    case chosen::odd_a_third_in:
      return t.nth(t.size() / 3).value + 1;
    case chosen::in_the_middle:
      return t.nth(t.size() / 2).value;
    case chosen::root_key:
      return t->key.value;
    case chosen::with_left_subtree:
      return t->right->key.value;
    case chosen::leaf_key: {
      const Tree* at = &t;
      bool go_left = true;
      while ((*at)->left || (*at)->right) {
        const Tree& preferred = go_left ? (*at)->left : (*at)->right;
        at = preferred ? &preferred : (go_left ? &(*at)->right : &(*at)->left);
        go_left = !go_left;
      }
      return (*at)->key.value;
    }
    case chosen::near_the_top:
      return t.nth(t.size() - 3).value;
  }
  return 0;
}

enum class op {
  add,
  remove,
  split,
  remove_max,
  join,
  union_,
  inter,
  diff,
  build,
  build_shuffled,
  add_many,
  remove_many
};

// How the operation gets its tree: moved in while nothing else holds it,
// moved in while another version holds a part of it, or as it is while
// another version holds all of it.
enum class given { alone, sharing, as_is };

struct fault_row {
  const char* name;
  op operation;
  // The key, chosen from the tree.
  chosen key;
  given how;
};

void PrintTo(const fault_row& row, std::ostream* out) { *out << row.name; }

// What an operation reads besides its tree, made before any step may fail.
template <class Tree>
struct operands {
  faulty_key key;
  Tree other;
  std::vector<faulty_key> keys;
};

template <class Tree>
operands<Tree> operands_for(const fault_row& row, const Tree& t) {
  operands<Tree> o{faulty_key(key_of(row.key, t)), other_tree<Tree>(), elements(t)};
  if (row.operation == op::build_shuffled) std::shuffle(o.keys.begin(), o.keys.end(), std::mt19937(3));
  if (row.operation == op::add_many || row.operation == op::remove_many) o.keys = elements(o.other);
  return o;
}

// The operation on `t` (a tree handed over, or one as it is), its results
// described one after the other.
template <class Tree, class Given>
std::vector<std::int64_t> apply(op operation, const operands<Tree>& o, Given&& t) {
  constexpr const auto& join = detail::join_of<Tree>;
  std::vector<std::int64_t> out;
  switch (operation) {
    case op::add:
      describe(add(o.key, std::forward<Given>(t)), out);
      break;
    case op::remove:
      describe(remove(o.key, std::forward<Given>(t)), out);
      break;
    case op::split: {
      auto [lesser, found, greater] = split(join, std::forward<Given>(t), o.key);
      describe(lesser, out);
      out.push_back(found);
      describe(greater, out);
      break;
    }
    case op::remove_max: {
      auto [rest, max] = remove_max_elt(join, std::forward<Given>(t));
      describe(rest, out);
      out.push_back(max.value);
      break;
    }
    case op::join:
      describe(join(std::forward<Given>(t), faulty_key(100'000), node(Tree{}, faulty_key(100'001), {})), out);
      break;
    case op::union_:
      describe(union_(std::forward<Given>(t), o.other), out);
      break;
    case op::inter:
      describe(inter(std::forward<Given>(t), o.other), out);
      break;
    case op::diff:
      describe(diff(std::forward<Given>(t), o.other), out);
      break;
    case op::build:
    case op::build_shuffled:
      describe(Tree(o.keys.begin(), o.keys.end()), out);
      break;
    case op::add_many:
      describe(add_many(o.keys, t), out);
      break;
    case op::remove_many:
      describe(remove_many(o.keys, t), out);
      break;
  }
  return out;
}

template <class Tree>
std::vector<std::int64_t> apply(const fault_row& row, const operands<Tree>& o, Tree&& t) {
  if (row.how == given::as_is) return apply(row.operation, o, std::as_const(t));
  return apply(row.operation, o, std::move(t));
}

// add and remove as the plain steps that they stand for (fused into one
// pass for AVL trees).
template <class Tree>
std::vector<std::int64_t> plain(op operation, const faulty_key& key, const Tree& t) {
  constexpr const auto& join = detail::join_of<Tree>;
  auto [lesser, found, greater] = split(join, t, key);
  if (operation == op::add) return described(found ? t : join(std::move(lesser), key, std::move(greater)));
  return described(found ? merge(join, std::move(lesser), std::move(greater)) : t);
}

class FailingSteps : public ::testing::TestWithParam<fault_row> {};

TEST_P(FailingSteps, LoseNothingAndFreeEverything) {
  const fault_row& row = GetParam();
  testing::schemes::each([&]<class Row>() {
    SCOPED_TRACE(Row::name);
    using Tree = faulty_tree<Row>;
    std::vector<std::int64_t> want;
    {
      Tree t = given_tree<Tree>();
      const operands<Tree> o = operands_for(row, t);
      if (row.operation == op::add || row.operation == op::remove) {
        EXPECT_EQ(apply(row.operation, o, std::as_const(t)), plain(row.operation, o.key, t));
      }
      want = apply(row, o, std::move(t));
    }
    const testing::fault_trial trial = fail_each_step_in_turn([&](long n) {
      Tree t = given_tree<Tree>();
      const operands<Tree> o = operands_for(row, t);
      const Tree kept = row.how == given::as_is ? t : row.how == given::sharing ? t->left->right : Tree{};
      const std::vector<std::int64_t> kept_before = described(kept);
      const std::vector<std::int64_t> given_before = described(t);
      std::vector<std::int64_t> got;
      const bool done = runs_to_its_end(n, [&] { got = apply(row, o, std::move(t)); });
      EXPECT_EQ(described(kept), kept_before) << "step " << n << " failing";
      // A set handed over alone to add or remove is taken apart only once
      // nothing more can fail: a failure leaves it as it was.
      if (!done && row.how == given::alone && (row.operation == op::add || row.operation == op::remove)) {
        EXPECT_EQ(described(t), given_before) << "step " << n << " failing";
      }
      if (done) {
        EXPECT_EQ(got, want);
      }
      return done;
    });
    EXPECT_EQ(trial.fault, "");
    // A tree given as it is is copied where it is rebuilt, and a key added
    // needs a record: those rows make records, so some step failed before
    // one ran to its end. A removal from a tree handed over alone builds
    // each record it makes in the storage of one it took apart, with that
    // one's key: it makes no record and copies no key, so no step fails.
    const bool removes = row.operation == op::remove || row.operation == op::split || row.operation == op::remove_max;
    if (row.how == given::alone && removes) {
      EXPECT_EQ(trial.failed_attempts, 0);
    } else if (row.how == given::as_is || !removes) {
      EXPECT_GT(trial.failed_attempts, 0);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FailingSteps,
    ::testing::Values(fault_row{"add_least", op::add, chosen::least_minus_one, given::alone},
                      fault_row{"add_greatest", op::add, chosen::greatest_plus_one, given::alone},
                      fault_row{"add_middle", op::add, chosen::odd_in_the_middle, given::alone},
                      fault_row{"add_third_sharing", op::add, chosen::odd_a_third_in, given::sharing},
                      fault_row{"add_middle_as_is", op::add, chosen::odd_in_the_middle, given::as_is},
                      fault_row{"remove_root", op::remove, chosen::root_key, given::alone},
                      fault_row{"remove_inner", op::remove, chosen::with_left_subtree, given::alone},
                      fault_row{"remove_inner_sharing", op::remove, chosen::with_left_subtree, given::sharing},
                      fault_row{"remove_leaf", op::remove, chosen::leaf_key, given::alone},
                      fault_row{"remove_near_top", op::remove, chosen::near_the_top, given::sharing},
                      fault_row{"remove_root_as_is", op::remove, chosen::root_key, given::as_is},
                      fault_row{"split_absent_sharing", op::split, chosen::odd_a_third_in, given::sharing},
                      fault_row{"split_present_sharing", op::split, chosen::in_the_middle, given::sharing},
                      fault_row{"split_as_is", op::split, chosen::in_the_middle, given::as_is},
                      fault_row{"remove_max_elt_sharing", op::remove_max, chosen::root_key, given::sharing},
                      fault_row{"join_sharing", op::join, chosen::root_key, given::sharing},
                      fault_row{"union_alone", op::union_, chosen::root_key, given::alone},
                      fault_row{"union_sharing", op::union_, chosen::root_key, given::sharing},
                      fault_row{"union_as_is", op::union_, chosen::root_key, given::as_is},
                      fault_row{"inter_as_is", op::inter, chosen::root_key, given::as_is},
                      fault_row{"diff_as_is", op::diff, chosen::root_key, given::as_is},
                      fault_row{"build_ascending", op::build, chosen::root_key, given::as_is},
                      fault_row{"build_shuffled", op::build_shuffled, chosen::root_key, given::as_is},
                      fault_row{"add_many", op::add_many, chosen::root_key, given::as_is},
                      fault_row{"remove_many", op::remove_many, chosen::root_key, given::as_is}),
    [](const ::testing::TestParamInfo<fault_row>& row) { return std::string(row.param.name); });

// Every update of small random sets (each key present, and each gap between
// keys, added and removed, handed over alone or sharing a random part),
// with each of its steps failing in turn: a fault that only some shapes
// reach is met here even where no row above was written for it.
template <class Tree>
void fail_small_sets(const char* scheme) {
  SCOPED_TRACE(scheme);
  std::uint32_t state = 7;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  for (int n : {1, 2, 3, 6, 11, 24, 45, 150}) {
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) keys.push_back(static_cast<int>(next(1000)) * 2);
    const auto build = [&keys] {
      Tree t;
      for (int k : keys) t = add(faulty_key(k), std::move(t));
      return t;
    };
    std::vector<int> probes{-1};
    for (const faulty_key& k : build()) {
      probes.push_back(k.value);
      probes.push_back(k.value + 1);
    }
    for (const int probe : probes) {
      for (const op operation : {op::add, op::remove}) {
        const bool sharing = next(2) == 0;
        const faulty_key key(probe);
        const std::vector<std::int64_t> want = plain(operation, key, build());
        const std::string what = std::string(operation == op::add ? "add " : "remove ") + std::to_string(probe) +
                                 " to " + std::to_string(n) + " keys";
        const testing::fault_trial trial = fail_each_step_in_turn([&](long failing) {
          Tree t = build();
          // A random subtree held by another version.
          Tree kept;
          if (sharing) {
            kept = t;
            while (kept && next(3) != 0) kept = next(2) == 0 ? kept->left : kept->right;
          }
          const std::vector<std::int64_t> kept_before = described(kept);
          std::vector<std::int64_t> got;
          const bool done = runs_to_its_end(failing, [&] {
            got = described(operation == op::add ? add(key, std::move(t)) : remove(key, std::move(t)));
          });
          EXPECT_EQ(described(kept), kept_before) << what << ", step " << failing << " failing";
          if (done) {
            EXPECT_EQ(got, want) << what;
          }
          return done;
        });
        ASSERT_EQ(trial.fault, "") << what;
        ASSERT_FALSE(::testing::Test::HasFailure()) << what;
      }
    }
  }
}

TEST(FailingStepsOfSmallSets, LoseNothingAndFreeEverythingForEveryKey) {
  testing::schemes::each([]<class Row>() { fail_small_sets<faulty_tree<Row>>(Row::name); });
}

}  // namespace
}  // namespace joinery::faults_test
