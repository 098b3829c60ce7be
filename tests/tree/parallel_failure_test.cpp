// A predicate or combining function that throws on a worker: its exception
// passes on to the caller, what it says intact, and the inputs are as they
// were. Under ThreadSanitizer this is also the check that the hand-over of
// the exception, and of everything the tasks wrote, is seen as
// synchronised: the caller reads the exception's text, made on a worker.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tree/parallel.hpp"
#include "workers.hpp"

namespace joinery::parallel_failure_test {
namespace {

using testing::on_workers;

using set = tree<int>;
using int_map = map<int, int>;

// The key whose call throws: deep in the trees, so that a worker other
// than the caller's is likely to meet it.
constexpr int refused = 77'777;

// What the call throws: made on the worker, in code compiled here (so that
// ThreadSanitizer sees its writes, which it does not in the standard
// library's own exceptions), and read by the caller.
struct refusal {
  int key;
  std::string text;
};

[[noreturn]] void refuse(int key) { throw refusal{key, "refused key " + std::to_string(key)}; }

set keys_below(int n) {
  std::vector<int> keys;
  for (int k = 0; k < n; ++k) keys.push_back(k);
  return set(keys.begin(), keys.end());
}

int_map entries_below(int n, int step) {
  int_map m;
  for (int k = 0; k < n; k += step) m = std::move(m).insert(k, k);
  return m;
}

struct failing_row {
  const char* name;
  // Runs the parallel form with a call that throws on `refused`.
  void (*run)(const set& s, const int_map& x, const int_map& y);
};

const failing_row rows[] = {
    {"partition",
     [](const set& s, const int_map&, const int_map&) {
       (void)partition(
           execution::par,
           [](int k) {
             if (k == refused) refuse(k);
             return k % 3 == 0;
           },
           s);
     }},
    {"union_with",
     [](const set&, const int_map& x, const int_map& y) {
       (void)union_with(
           execution::par,
           [](int v, int w) {
             if (v == refused) refuse(v);
             return v + w;
           },
           x, y);
     }},
};

class ParallelFailures : public ::testing::TestWithParam<int> {};

TEST_P(ParallelFailures, AThrowingCallPassesOnWithItsTextAndLeavesTheInputs) {
  const set s = keys_below(200'000);
  const int_map x = entries_below(200'000, 1);
  const int_map y = entries_below(200'000, 7);
  for (const failing_row& row : rows) {
    std::string text;
    on_workers(GetParam(), [&] {
      try {
        row.run(s, x, y);
      } catch (const refusal& e) {
        text = e.text + " of " + std::to_string(e.key);
      }
    });
    EXPECT_EQ(text, "refused key 77777 of 77777") << row.name;
  }
  EXPECT_EQ(s.size(), 200'000u);
  EXPECT_EQ(x.size(), 200'000u);
  EXPECT_EQ(x.at(refused), refused);
  EXPECT_EQ(y.size(), 200'000u / 7 + 1);
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelFailures, ::testing::ValuesIn(testing::worker_counts()),
                         testing::workers_name);

}  // namespace
}  // namespace joinery::parallel_failure_test
