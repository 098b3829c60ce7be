// The numbers of workers that the tests of the parallel forms run on, and
// the arena that gives a body that many. 0 stands for all of them.
//
// Under a sanitizer the tests run on 2 workers and on all: on one worker
// the parallel forms call the sequential code outright, which the
// sequential tests check, and 4 lies between the two.
#pragma once

#include <gtest/gtest.h>
#include <oneapi/tbb/task_arena.h>

#include <string>
#include <vector>

#include "sanitized.hpp"

namespace joinery::testing {

inline std::vector<int> worker_counts() {
  if (sanitized) return {2, 0};
  return {1, 2, 4, 0};
}

// A test's name for its number of workers: "1", "2", "4", "all".
inline std::string workers_name(const ::testing::TestParamInfo<int>& row) {
  return row.param == 0 ? std::string("all") : std::to_string(row.param);
}

// Runs `body` in an arena of `workers` workers (0: all of them).
template <class Body>
void on_workers(int workers, Body body) {
  oneapi::tbb::task_arena arena(workers == 0 ? oneapi::tbb::task_arena::automatic : workers);
  arena.execute(body);
}

}  // namespace joinery::testing
