// Fault injection: a key whose copies and a storage policy whose
// allocations are fallible steps, counted along one countdown, so that a
// test can make the n-th step of an operation fail, for n = 0, 1, ... until
// the operation runs to its end; and counts of the keys and records alive,
// so that a leak or a double free shows after each failure.
//
// The counts are plain statics: the steps are taken on one thread.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace joinery::testing {

// What a key's copy throws when it is the step chosen to fail.
struct copy_refused : std::runtime_error {
  copy_refused() : std::runtime_error("copy refused") {}
};

struct faults {
  // Steps still to succeed before one throws; -1: none fails.
  static inline long steps_left = -1;
  static inline long live_keys = 0;
  static inline long live_records = 0;

  // Taken by every fallible step: throws Failure when this step is the one
  // chosen to fail.
  template <class Failure>
  static void step() {
    if (steps_left == 0) throw Failure();
    if (steps_left > 0) --steps_left;
  }
};

// A key whose copy is a fallible step (a move never fails), counting its
// live instances.
struct faulty_key {
  int value;

  explicit faulty_key(int v) noexcept : value(v) { ++faults::live_keys; }
  faulty_key(const faulty_key& other) : value(other.value) {
    faults::step<copy_refused>();
    ++faults::live_keys;
  }
  faulty_key(faulty_key&& other) noexcept : value(other.value) { ++faults::live_keys; }
  faulty_key& operator=(const faulty_key& other) {
    faults::step<copy_refused>();
    value = other.value;
    return *this;
  }
  faulty_key& operator=(faulty_key&& other) noexcept {
    value = other.value;
    return *this;
  }
  ~faulty_key() { --faults::live_keys; }

  friend bool operator==(const faulty_key& a, const faulty_key& b) noexcept { return a.value == b.value; }
  friend std::strong_ordering operator<=>(const faulty_key& a, const faulty_key& b) noexcept {
    return a.value <=> b.value;
  }
};

// What a comparison throws when it is the step chosen to fail.
struct comparison_refused : std::runtime_error {
  comparison_refused() : std::runtime_error("comparison refused") {}
};

// The order of faulty keys, with each comparison a fallible step.
struct faulty_order {
  std::strong_ordering operator()(const faulty_key& a, const faulty_key& b) const {
    faults::step<comparison_refused>();
    return a.value <=> b.value;
  }
};

// A storage policy whose allocation is a fallible step (throwing
// std::bad_alloc, as the free store does), counting its live records.
struct faulty_storage {
  template <class Record>
  [[nodiscard]] static void* allocate(std::ptrdiff_t) {
    faults::step<std::bad_alloc>();
    void* const p = ::operator new (sizeof(Record), std::align_val_t{alignof(Record)});
    ++faults::live_records;
    return p;
  }
  template <class Record>
  static void deallocate(void* p, std::ptrdiff_t) noexcept {
    --faults::live_records;
    ::operator delete (p, std::align_val_t{alignof(Record)});
  }
};

// Runs `operation` with its step numbered `n` (from 0) failing; true when
// it ran to its end, false when it stopped at the fault. However it ends,
// no step fails after it.
template <class Operation>
bool runs_to_its_end(long n, Operation&& operation) {
  struct disarm {
    ~disarm() { faults::steps_left = -1; }
  } const disarmed;
  faults::steps_left = n;
  try {
    operation();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const copy_refused&) {
    return false;
  }
  return true;
}

// What `fail_each_step_in_turn` found: `fault` is empty when every attempt
// left no key or record behind and one ran to its end.
struct fault_trial {
  long failed_attempts = 0;
  std::string fault;
};

// Calls `attempt(n)` for n = 0, 1, ... until it returns true (the operation
// it made fail at step n ran to its end instead). Each attempt makes its own
// inputs and checks what it kept; once it has returned, and its inputs are
// gone, as many keys and records are alive as before it.
template <class Attempt>
fault_trial fail_each_step_in_turn(Attempt&& attempt, long limit = 100'000) {
  fault_trial trial;
  for (long n = 0; n < limit; ++n) {
    const long keys = faults::live_keys;
    const long records = faults::live_records;
    const bool done = attempt(n);
    if (faults::live_records != records || faults::live_keys != keys) {
      trial.fault = std::to_string(faults::live_records - records) + " records and " +
                    std::to_string(faults::live_keys - keys) + " keys more alive after the attempt failing step " +
                    std::to_string(n);
      return trial;
    }
    if (done) return trial;
    ++trial.failed_attempts;
  }
  trial.fault = "no attempt ran to its end";
  return trial;
}

}  // namespace joinery::testing

// A treap's priorities are hashes of its keys.
template <>
struct std::hash<joinery::testing::faulty_key> {
  std::size_t operator()(const joinery::testing::faulty_key& k) const noexcept { return std::hash<int>{}(k.value); }
};
