// The one place where the parallel operations fork: two independent halves
// of a recursion run as two tasks of oneTBB, and a budget says when not to.
//
// A recursion forks only while its part is large enough to repay a task
// (`fork_grain` keys) and while its budget of levels lasts. The budget is
// what keeps the call stack shallow on trees of any shape: the recursions
// follow the shape of a tree, which `node` can make a chain as long as the
// tree, so past the budget the work goes to the sequential code, which
// keeps its path on explicit stacks.
#pragma once

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/task_arena.h>

#include <bit>
#include <cstddef>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define JOINERY_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define JOINERY_THREAD_SANITIZER 1
#endif
#endif

#if defined(JOINERY_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace joinery::detail {

// Keys below which a part is done sequentially: a task costs about as much
// as a few hundred keys of set algebra, and these parts are worth some
// thousands.
inline constexpr std::size_t fork_grain = 2048;

// Levels of forking left to a recursion. Two per level of a balanced tree
// of `n` keys leave room for any balanced input (an AVL tree is at most
// 1.44 log2 n high) and stop a chain after a few dozen levels.
class fork_budget {
 public:
  [[nodiscard]] static fork_budget for_keys(std::size_t n) noexcept {
    return fork_budget(2 * static_cast<int>(std::bit_width(n)));
  }

  // Whether a part of `keys` keys forks, rather than running sequentially.
  [[nodiscard]] bool forks(std::size_t keys) const noexcept { return levels_ > 0 && keys >= fork_grain; }
  [[nodiscard]] bool spent() const noexcept { return levels_ <= 0; }
  // The budget of the two halves of a fork.
  [[nodiscard]] fork_budget below() const noexcept { return fork_budget(levels_ - 1); }

 private:
  explicit fork_budget(int levels) noexcept : levels_(levels) {}
  int levels_;
};

// Whether the calling thread has one worker only, by the size of its arena
// or by a global_control: there the parallel forms call the sequential code
// outright, which is then all they cost.
[[nodiscard]] inline bool single_worker() noexcept {
  return oneapi::tbb::this_task_arena::max_concurrency() <= 1 ||
         oneapi::tbb::global_control::active_value(oneapi::tbb::global_control::max_allowed_parallelism) <= 1;
}

// oneTBB hands tasks over and waits for them inside its library, where
// ThreadSanitizer sees no synchronisation. In a build under it, each fork
// says in so many words what the hand-over guarantees: everything before
// the fork happens before its tasks, and its tasks before what follows it.
#if defined(JOINERY_THREAD_SANITIZER)
inline char fork_handover;
inline void fork_release() noexcept { __tsan_release(&fork_handover); }
inline void fork_acquire() noexcept { __tsan_acquire(&fork_handover); }
#else
inline void fork_release() noexcept {}
inline void fork_acquire() noexcept {}
#endif

// A task of a fork, from its start to its end, however it ends: it
// acquires what preceded the fork and releases what it did, an exception
// that it throws included.
class fork_task {
 public:
  fork_task() noexcept { fork_acquire(); }
  fork_task(const fork_task&) = delete;
  fork_task& operator=(const fork_task&) = delete;
  ~fork_task() { fork_release(); }
};

// The fork itself, seen from the thread that forks: it releases what
// precedes it, and acquires what its tasks did when it ends, however it
// ends, so also when a task's exception passes through it.
class fork_scope {
 public:
  fork_scope() noexcept { fork_release(); }
  fork_scope(const fork_scope&) = delete;
  fork_scope& operator=(const fork_scope&) = delete;
  ~fork_scope() { fork_acquire(); }
};

// Runs `lesser` and `greater`, possibly at once on two workers, and returns
// when both are done. An exception of either passes on once both have
// stopped.
template <class Lesser, class Greater>
void fork(Lesser&& lesser, Greater&& greater) {
  // The tasks' closures are made before the release, since the tasks read
  // them on other workers.
  const auto run_lesser = [&] {
    const fork_task task;
    lesser();
  };
  const auto run_greater = [&] {
    const fork_task task;
    greater();
  };
  const fork_scope scope;
  oneapi::tbb::parallel_invoke(run_lesser, run_greater);
}

// Calls body(i) for every i in [first, last), the range halved and the
// halves forked while the budget lasts: for loops over blocks of keys.
template <class Body>
void for_each_index(std::size_t first, std::size_t last, Body& body, fork_budget budget) {
  if (last - first <= 1 || budget.spent()) {
    for (std::size_t i = first; i < last; ++i) body(i);
    return;
  }
  const std::size_t middle = first + (last - first) / 2;
  fork([&] { for_each_index(first, middle, body, budget.below()); },
       [&] { for_each_index(middle, last, body, budget.below()); });
}

}  // namespace joinery::detail
