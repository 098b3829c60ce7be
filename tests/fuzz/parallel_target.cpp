// The parallel forms against the sequential ones: union_, inter, diff,
// subset, partition, build, add_many, remove_many and union_with, run with
// `par` in an arena of two or three workers on sets large enough to fork
// (balanced, or chains made with node), must give the sequential result
// record for record: the same shape, heights and sizes, the same copy of
// each key, and the very input records wherever the sequential result
// shares them. A step may be made to fail, by a predicate or a combining
// function that throws at its n-th call or by the n-th allocation of a
// record: the failure must pass through with the inputs as they were, and
// no record may be left behind.
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "harness.hpp"
#include "schemes.hpp"
#include "tree/parallel.hpp"

namespace joinery::fuzzing {
namespace {

// A key that remembers where it was made; only `key` is compared, so the
// results show which input's copy they hold.
struct tagged {
  int key;
  int origin;
};
struct by_key {
  std::weak_ordering operator()(const tagged& a, const tagged& b) const { return a.key <=> b.key; }
};

// Records from the default pool, counted on any thread; the allocation that
// `allocations_left` reaches 0 at throws std::bad_alloc.
struct shared_counted_records {
  static inline std::atomic<std::int64_t> live{0};
  static inline std::atomic<std::int64_t> allocations_left{-1};

  template <class Record>
  [[nodiscard]] static void* allocate(std::ptrdiff_t height) {
    if (allocations_left.load(std::memory_order_relaxed) >= 0 && allocations_left.fetch_sub(1) == 0) {
      throw std::bad_alloc();
    }
    void* const p = pooled::allocate<Record>(height);
    live.fetch_add(1, std::memory_order_relaxed);
    return p;
  }
  template <class Record>
  static void deallocate(void* p, std::ptrdiff_t height) noexcept {
    live.fetch_sub(1, std::memory_order_relaxed);
    pooled::deallocate<Record>(p, height);
  }
};

using tset = tree<tagged, by_key, shared_counted_records>;
using imap = map<int, int, std::compare_three_way, shared_counted_records>;

struct injected {};  // what a predicate or a function made to fail throws

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// The records of the inputs, which a result may share.
template <class Tree>
void collect(const Tree& t, std::unordered_set<const void*>& records) {
  std::vector<const typename Tree::record*> pending;
  if (t) pending.push_back(t.get());
  while (!pending.empty()) {
    const auto* at = pending.back();
    pending.pop_back();
    if (!records.insert(at).second) continue;
    if (at->left) pending.push_back(at->left.get());
    if (at->right) pending.push_back(at->right.get());
  }
}

template <class Key>
bool same_copy(const Key& a, const Key& b) {
  if constexpr (requires { a.origin; }) {
    return a.key == b.key && a.origin == b.origin;
  } else {
    return a == b;
  }
}

// Requires `parallel` to be `sequential` record for record: a record that
// `sequential` shares with an input is that very record in `parallel`, and
// every other is a new record of the same height, size and copy of its key.
template <class Tree>
void require_same_records(const Tree& sequential, const Tree& parallel, const std::unordered_set<const void*>& inputs,
                          const std::string& what) {
  using record = typename Tree::record;
  std::vector<std::pair<const record*, const record*>> pending{{sequential.get(), parallel.get()}};
  while (!pending.empty()) {
    const auto [s, p] = pending.back();
    pending.pop_back();
    if (s == nullptr || p == nullptr) {
      require(s == p, what + ": one result is empty where the other is not");
      continue;
    }
    if (inputs.count(s) != 0) {
      require(s == p, what + ": an input record shared by the sequential result only");
      continue;
    }
    require(inputs.count(p) == 0, what + ": an input record shared by the parallel result only");
    require(s->height == p->height && s->size == p->size, what + ": heights or sizes differ");
    require(same_copy(s->key, p->key), what + ": keys, or their copies, differ");
    pending.emplace_back(s->left.get(), p->left.get());
    pending.emplace_back(s->right.get(), p->right.get());
  }
}

// The keys of a set with their origins, to see that a failed step left it
// as it was.
std::vector<std::pair<int, int>> listed(const tset& t) {
  std::vector<std::pair<int, int>> out;
  for (const tagged& k : t) out.emplace_back(k.key, k.origin);
  return out;
}

class parallel_run {
 public:
  explicit parallel_run(input& in) : in_(in) {}

  void run() {
    const std::int64_t live_before = shared_counted_records::live;
    for (int step = 0; step < 16 && !in_.spent(); ++step) {
      std::uint8_t op = in_.byte();
      failing_ = op >= 0xF0;
      if (failing_) {
        fail_at_ = in_.between<std::int64_t>(0, 4095);
        fail_how_ = in_.below(2);
        op = in_.byte();
      }
      trace("step " + std::to_string(step) + ": op " + std::to_string(op % 10) +
            (failing_ ? (fail_how_ == 0 ? ", call " : ", allocation ") + std::to_string(fail_at_) + " fails" : ""));
      try {
        one_step(op);
      } catch (const Failure& failure) {
        // The AVL join refuses some trees out of balance, which a chain
        // made with node may give the sequential form too.
        require(!in_parallel_, "the parallel form failed where the sequential did not: " + failure.description());
      }
      in_parallel_ = false;
      shared_counted_records::allocations_left = -1;
    }
    for (tset& t : slots_) t = tset{};
    require(shared_counted_records::live == live_before,
            "records leaked: " + std::to_string(shared_counted_records::live - live_before));
  }

 private:
  static constexpr std::size_t slots = 3;

  std::size_t slot() { return in_.below(slots); }
  int origin() { return ++origins_; }

  void one_step(std::uint8_t op) {
    switch (op % 10) {
      case 0:
        return scattered();
      case 1:
        return chain();
      case 2:
        return reshape();
      case 3:
      case 4:
        return algebra();
      case 5:
        return partition_by();
      case 6:
        return build();
      case 7:
        return many();
      case 8:
        return union_with_();
      default:
        return subset_of();
    }
  }

  // n keys drawn from [0, range), balanced: large enough to fork.
  void scattered() {
    const auto n = in_.between<std::size_t>(0, 8000);
    const auto range = static_cast<std::uint64_t>(n) * (1 + in_.below(4)) + 1;
    const std::uint64_t seed = in_.between<std::uint64_t>(0, UINT32_MAX);
    std::vector<tagged> keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) keys.push_back({static_cast<int>(mix(seed + i) % range), origin()});
    slots_[slot()] = tset(keys.begin(), keys.end());
  }

  // A chain made with node, leaning left or right, which the forking must
  // hand to the sequential code before its budget of levels runs out.
  void chain() {
    const auto n = in_.between<int>(0, 1500);
    const int first = in_.between<int>(-5000, 5000);
    const int stride = 1 + static_cast<int>(in_.below(3));
    const bool leftward = in_.flag();
    const int from = origin();
    tset t;
    for (int i = 0; i < n; ++i) {
      if (leftward) {
        t = node(std::move(t), tagged{first + i * stride, from}, tset{});
      } else {
        t = node(tset{}, tagged{first - i * stride, from}, std::move(t));
      }
    }
    slots_[slot()] = std::move(t);
  }

  // Sequential steps that make sets sharing records: a cut, or a union.
  void reshape() {
    const std::uint8_t how = in_.byte();
    const tset& a = slots_[slot()];
    const tset& b = slots_[slot()];
    const std::size_t i = in_.below(a.size() + 1);
    tset t = how % 3 == 0 ? a.take(i) : how % 3 == 1 ? a.drop(i) : union_(a, b);
    slots_[slot()] = std::move(t);
  }

  // Arms the failure chosen for this step; returns whether the call made
  // to fail is a predicate's or a function's.
  bool arm_allocation() {
    if (failing_ && fail_how_ == 1) shared_counted_records::allocations_left = fail_at_;
    return failing_ && fail_how_ == 0;
  }

  // Runs `parallel` after `sequential` and compares them; under a failure
  // made for this step, requires that it passed through and that `inputs`
  // are as they were.
  template <class Result, class Sequential, class Parallel, class Compare>
  void differential(const std::vector<const tset*>& inputs, Sequential sequential, Parallel parallel, Compare compare) {
    const Result want = sequential();
    in_parallel_ = true;
    if (!failing_) {
      compare(want, parallel());
      in_parallel_ = false;
      return;
    }
    std::vector<std::vector<std::pair<int, int>>> before;
    for (const tset* t : inputs) before.push_back(listed(*t));
    arm_allocation();
    try {
      const Result got = parallel();
      shared_counted_records::allocations_left = -1;
      compare(want, got);
    } catch (const injected&) {
    } catch (const std::bad_alloc&) {
    }
    shared_counted_records::allocations_left = -1;
    in_parallel_ = false;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      require(listed(*inputs[i]) == before[i], "a failed parallel step changed its input");
    }
  }

  void algebra() {
    const std::uint8_t which = in_.byte() % 3;
    const std::size_t to = slot();
    const tset a = slots_[slot()];
    const tset b = slots_[slot()];
    std::unordered_set<const void*> inputs;
    collect(a, inputs);
    collect(b, inputs);
    const char* names[] = {"union_", "inter", "diff"};
    tset kept;
    differential<tset>(
        {&a, &b}, [&] { return which == 0   ? union_(a, b)
                               : which == 1 ? inter(a, b)
                                            : diff(a, b); },
        [&] {
          return which == 0   ? union_(execution::par, a, b)
                 : which == 1 ? inter(execution::par, a, b)
                              : diff(execution::par, a, b);
        },
        [&](const tset& want, const tset& got) {
          require_same_records(want, got, inputs, names[which]);
          kept = want;
        });
    if (kept) slots_[to] = std::move(kept);
  }

  void subset_of() {
    const tset& a = slots_[slot()];
    const tset& b = slots_[slot()];
    const bool want = subset(a, b);
    arm_allocation();
    try {
      in_parallel_ = true;
      const bool got = subset(execution::par, a, b);
      in_parallel_ = false;
      shared_counted_records::allocations_left = -1;
      require(got == want, "subset differs");
    } catch (const std::bad_alloc&) {
      require(failing_, "subset ran out of memory");
    }
  }

  void partition_by() {
    const int modulus = 1 + static_cast<int>(in_.below(7));
    const std::size_t a = slot();
    const tset t = slots_[a];
    const auto test = [modulus](const tagged& k) { return ((k.key % modulus) + modulus) % modulus == 0; };
    std::atomic<std::int64_t> calls{0};
    const bool calls_fail = failing_ && fail_how_ == 0;
    const std::int64_t fail_at = fail_at_;
    const auto counted = [&](const tagged& k) {
      const std::int64_t n = calls.fetch_add(1);
      if (calls_fail && n == fail_at) throw injected{};
      return test(k);
    };
    std::unordered_set<const void*> inputs;
    collect(t, inputs);
    differential<std::pair<tset, tset>>(
        {&t}, [&] { return partition(test, t); },
        [&] {
          calls = 0;
          return partition(execution::par, counted, t);
        },
        [&](const std::pair<tset, tset>& want, const std::pair<tset, tset>& got) {
          require(static_cast<std::size_t>(calls.load()) == t.size(), "partition called its predicate wrongly often");
          require_same_records(want.first, got.first, inputs, "partition's first");
          require_same_records(want.second, got.second, inputs, "partition's second");
        });
  }

  // Keys of a slot and keys made anew, in ascending order or shuffled, with
  // repeats of other origins: of keys given more than once, the first is
  // kept.
  std::vector<tagged> given_keys() {
    const tset& from = slots_[slot()];
    const std::uint8_t how = in_.byte();
    std::vector<tagged> keys(from.begin(), from.end());
    const auto extra = in_.between<std::size_t>(0, 3000);
    const std::uint64_t seed = in_.between<std::uint64_t>(0, UINT32_MAX);
    for (std::size_t i = 0; i < extra; ++i)
      keys.push_back({static_cast<int>(mix(seed + i) % (2 * extra + 1)), origin()});
    if ((how & 1) != 0) {
      for (std::size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[mix(seed ^ i) % i]);
    } else {
      std::stable_sort(keys.begin(), keys.end(), [](const tagged& x, const tagged& y) { return x.key < y.key; });
    }
    return keys;
  }

  void build() {
    const std::vector<tagged> keys = given_keys();
    const std::size_t to = slot();
    tset kept;
    differential<tset>(
        {}, [&] { return tset(keys.begin(), keys.end()); }, [&] { return joinery::build<tset>(execution::par, keys); },
        [&](const tset& want, const tset& got) {
          require_same_records(want, got, {}, "build");
          kept = want;
        });
    if (kept) slots_[to] = std::move(kept);
  }

  void many() {
    const bool adding = in_.flag();
    const std::vector<tagged> keys = given_keys();
    const tset t = slots_[slot()];
    std::unordered_set<const void*> inputs;
    collect(t, inputs);
    differential<tset>(
        {&t}, [&] { return adding ? add_many(keys, t) : remove_many(keys, t); },
        [&] { return adding ? add_many(execution::par, keys, t) : remove_many(execution::par, keys, t); },
        [&](const tset& want, const tset& got) {
          // The tree built of the keys is made twice, so only the records of
          // `t` are shared by both.
          require_same_records(want, got, inputs, adding ? "add_many" : "remove_many");
        });
  }

  // Maps of the keys of two slots, the values their origins; a key in both
  // gets f(value in the first, value in the second).
  void union_with_() {
    const tset& x = slots_[slot()];
    const tset& y = slots_[slot()];
    const auto as_map = [](const tset& t, int shift) {
      std::vector<std::pair<int, int>> entries;
      for (const tagged& k : t) entries.emplace_back(k.key, k.origin + shift);
      return imap(entries.begin(), entries.end());
    };
    const imap a = as_map(x, 0);
    const imap b = as_map(y, 1000);
    std::unordered_set<const void*> inputs;
    collect(a.entries(), inputs);
    collect(b.entries(), inputs);
    const auto f = [](int p, int q) { return p * 7 + q; };
    std::atomic<std::int64_t> calls{0};
    std::int64_t sequential_calls = 0;
    const bool calls_fail = failing_ && fail_how_ == 0;
    const std::int64_t fail_at = fail_at_;
    const imap want = union_with(
        [&](int p, int q) {
          ++sequential_calls;
          return f(p, q);
        },
        a, b);
    if (failing_) arm_allocation();
    try {
      in_parallel_ = true;
      const imap got = union_with(
          execution::par,
          [&](int p, int q) {
            const std::int64_t n = calls.fetch_add(1);
            if (calls_fail && n == fail_at) throw injected{};
            return f(p, q);
          },
          a, b);
      in_parallel_ = false;
      shared_counted_records::allocations_left = -1;
      require(calls.load() == sequential_calls, "union_with called its function wrongly often");
      require_same_records(want.entries(), got.entries(), inputs, "union_with");
    } catch (const injected&) {
      require(calls_fail, "union_with threw what no function threw");
    } catch (const std::bad_alloc&) {
      require(failing_, "union_with ran out of memory");
    }
  }

  input& in_;
  std::array<tset, slots> slots_;
  int origins_ = 0;
  bool failing_ = false;
  bool in_parallel_ = false;  // a Failure now is the parallel form's alone
  std::int64_t fail_at_ = 0;
  std::size_t fail_how_ = 0;  // 0: a call of a predicate or function, 1: an allocation
};

}  // namespace
}  // namespace joinery::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arenas of two and three workers, made once: a run forks on as many as
  // its first byte picks.
  static oneapi::tbb::task_arena arenas[] = {oneapi::tbb::task_arena(2), oneapi::tbb::task_arena(3)};
  joinery::fuzzing::input in(data, size);
  arenas[in.below(2)].execute([&] { joinery::fuzzing::parallel_run(in).run(); });
  return 0;
}
