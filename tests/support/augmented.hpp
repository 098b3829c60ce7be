// What the tests of augmented trees share: an augmentation whose combine is
// associative but not commutative, so that values combined out of key
// order show; the brute-force combination of a run of elements that the
// queries are checked against; and the check that every record keeps the
// combination of its subtree's values.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "shape.hpp"
#include "tree/augmented_map.hpp"

namespace joinery::testing {

// A sum and a maximum of the values (for the running sums and the filter),
// and the composition, in key order, of the affine maps x -> scale x + shift
// that the elements stand for, which tells every order apart.
struct trace {
  std::int64_t sum = 0;
  int max = INT_MIN;
  std::uint64_t scale = 1;
  std::uint64_t shift = 0;

  friend bool operator==(const trace&, const trace&) = default;
  friend std::ostream& operator<<(std::ostream& out, const trace& t) {
    return out << "{sum " << t.sum << ", max " << t.max << ", " << t.scale << "x + " << t.shift << "}";
  }
};

// The augmentation of the tests: maps of int to int (values never
// negative), and sets of int, whose value is the key's magnitude.
struct traced {
  using value_type = trace;
  static trace of(int key, int value) {
    const auto k = static_cast<std::uint64_t>(static_cast<std::int64_t>(key));
    return {value, value, 2 * k + 3, k * 7 + static_cast<std::uint64_t>(value)};
  }
  static trace of(int key) { return of(key, key < 0 ? -key : key); }
  // First a, then b: b's map applied after a's.
  static trace combine(const trace& a, const trace& b) {
    return {a.sum + b.sum, a.max > b.max ? a.max : b.max, b.scale * a.scale, b.scale * a.shift + b.shift};
  }
  static trace identity() { return {}; }
};

// The combination of the values of the elements in [first, last), one by
// one in order.
template <class Augmentation, class Iterator>
typename Augmentation::value_type combine_all(Iterator first, Iterator last) {
  typename Augmentation::value_type acc = Augmentation::identity();
  for (; first != last; ++first)
    acc = Augmentation::combine(acc, joinery::detail::value_of_element<Augmentation>(*first));
  return acc;
}

namespace detail {

template <class Tree>
typename Tree::balance_type::value_type verify_augmented(const Tree& t, std::string& fault) {
  using augmentation = typename Tree::balance_type::augmentation_type;
  if (!t || !fault.empty()) return augmentation::identity();
  const auto left = verify_augmented(t->left, fault);
  const auto right = verify_augmented(t->right, fault);
  const auto here = augmentation::combine(
      augmentation::combine(left, joinery::detail::value_of_element<augmentation>(t->key)), right);
  if (fault.empty() && !(t->augmented_value == here)) fault = "augmented value wrong at " + key_text(t->key);
  return here;
}

}  // namespace detail

// Whether every record of `t` keeps the combination of its subtree's
// values, recomputed from the elements: the first fault found, or "".
template <class Tree>
std::string verify_augmented(const Tree& t) {
  std::string fault;
  (void)detail::verify_augmented(t, fault);
  return fault;
}

// Whether two trees of different schemes (an augmented one and the one it
// augments) have the same shape, the same elements and the same data of
// their common scheme at every record, as the row tells it: "" when they do.
template <class Row, class A, class B>
std::string same_records(const A& a, const B& b) {
  if (!a || !b) return !a && !b ? "" : "one tree ends where the other does not";
  if (!(a->key == b->key)) return "elements differ at " + key_text(a->key);
  if (Row::kept(*a) != Row::kept(*b)) return "the scheme's data differs at " + key_text(a->key);
  if (std::string left = same_records<Row>(a->left, b->left); !left.empty()) return left;
  return same_records<Row>(a->right, b->right);
}

// A tree of another scheme's type (the plain one that an augmented scheme
// augments) with the shape, elements and scheme data of `t`, each record
// made like the one it copies.
template <class Out, class Tree>
Out copy_records(const Tree& t) {
  if (!t) return Out{};
  return joinery::detail::make_node_like<Out>(*t, copy_records<Out>(t->left), t->key, copy_records<Out>(t->right));
}

}  // namespace joinery::testing
