// The table of balancing schemes that the tests run over, one row per
// scheme: the scheme, its name, and the check of its invariant at one
// record, given what the check found of the record's two subtrees. The
// verifier walks a tree with lower and upper bounds, checks order and
// stored sizes at every record and the row's rule, and returns the size.
// Each row also says what a record keeps as one number (`kept`), so that
// tests can compare trees record for record. A new scheme is one row here,
// and one entry in `schemes`.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "shape.hpp"
#include "tree/red_black/red_black.hpp"
#include "tree/treap/treap.hpp"
#include "tree/tree.hpp"
#include "tree/weight_balanced/weight_balanced.hpp"

namespace joinery::testing {

// AVL: every record keeps its height, and the heights of its subtrees
// differ by at most one.
struct avl_row {
  using balance = avl;
  static constexpr const char* name = "avl";
  struct summary {
    std::ptrdiff_t height = 0;
  };
  template <class Record>
  static std::int64_t kept(const Record& r) {
    return r.height;
  }
  template <class Record>
  static std::string check(const Record& r, const summary& left, const summary& right, summary& here) {
    here.height = 1 + (left.height > right.height ? left.height : right.height);
    if (r.height != here.height) return "stored height wrong";
    if (left.height - right.height > 1 || right.height - left.height > 1) return "heights differ by more than one";
    return "";
  }
};

// Weight-balanced: each subtree weighs (keys + 1) at least 0.29 of the two
// together.
struct weight_balanced_row {
  using balance = weight_balanced;
  static constexpr const char* name = "weight_balanced";
  struct summary {};
  template <class Record>
  static std::int64_t kept(const Record& r) {
    return static_cast<std::int64_t>(r.size);
  }
  template <class Record>
  static std::string check(const Record& r, const summary&, const summary&, summary&) {
    const double left = static_cast<double>(r.left.size() + 1);
    const double right = static_cast<double>(r.right.size() + 1);
    if (left < 0.29 * (left + right) || right < 0.29 * (left + right)) return "weights out of balance";
    return "";
  }
};

// Red-black: no red record has a red child, both subtrees have the same
// black height, and each record keeps its own.
struct red_black_row {
  using balance = red_black;
  static constexpr const char* name = "red_black";
  struct summary {
    std::ptrdiff_t black_height = 0;
    bool red = false;
  };
  template <class Record>
  static std::int64_t kept(const Record& r) {
    return 2 * static_cast<std::int64_t>(r.black_height) + r.red;
  }
  template <class Record>
  static std::string check(const Record& r, const summary& left, const summary& right, summary& here) {
    here.red = r.red != 0;
    here.black_height = left.black_height + (here.red ? 0 : 1);
    if (left.black_height != right.black_height) return "black heights differ";
    if (here.red && (left.red || right.red)) return "a red record with a red child";
    if (static_cast<std::ptrdiff_t>(r.black_height) != here.black_height) return "stored black height wrong";
    return "";
  }
};

// Treap: each record keeps its key's priority, above those of its children;
// of equal priorities, the lesser key is above.
struct treap_row {
  using balance = treap;
  static constexpr const char* name = "treap";
  struct summary {
    bool empty = true;
    std::uint32_t priority = 0;
  };
  template <class Record>
  static std::int64_t kept(const Record& r) {
    return r.priority;
  }
  template <class Record>
  static std::string check(const Record& r, const summary& left, const summary& right, summary& here) {
    here.empty = false;
    here.priority = r.priority;
    using compare = typename std::remove_cvref_t<decltype(r.left)>::key_order;
    if (r.priority != joinery::detail::priority_of<compare>(r.key)) return "stored priority is not the key's";
    if (!left.empty && left.priority >= r.priority) return "a left child not below its parent";
    if (!right.empty && right.priority > r.priority) return "a right child above its parent";
    return "";
  }
};

// The rows, as a list that a test runs over (`each`) and as the types of
// typed tests (`types`).
template <class... Rows>
struct rows {
  using types = ::testing::Types<Rows...>;
  // Calls f.template operator()<Row>() for every row, in order.
  template <class F>
  static void each(F&& f) {
    (f.template operator()<Rows>(), ...);
  }
};
using schemes = rows<avl_row, weight_balanced_row, red_black_row, treap_row>;
using scheme_rows = schemes::types;

// The row of a scheme.
template <class Balance, class... Rows>
struct row_of_scheme;
template <class Balance, class Row, class... Rows>
struct row_of_scheme<Balance, rows<Row, Rows...>> {
  using type = std::conditional_t<std::is_same_v<typename Row::balance, Balance>, Row,
                                  typename row_of_scheme<Balance, rows<Rows...>>::type>;
};
template <class Balance>
struct row_of_scheme<Balance, rows<>> {
  using type = void;
};
template <class Tree>
using row_of = typename row_of_scheme<typename Tree::balance_type, schemes>::type;

// A set of `Key` under a row's scheme.
template <class Row, class Key = int, class Compare = std::compare_three_way>
using scheme_set = tree<Key, Compare, pooled, typename Row::balance>;

namespace detail {

template <class Row, class Tree>
typename Row::summary verify_scheme(const Tree& t, const typename Tree::key_type* low,
                                    const typename Tree::key_type* high, verdict& v) {
  using order = joinery::detail::order<typename Tree::key_order>;
  if (!t || !v.fault.empty()) return {};
  const auto& k = t->key;
  if ((low != nullptr && !order::less(*low, k)) || (high != nullptr && !order::less(k, *high))) {
    v.fault = "key " + key_text(k) + " out of order";
    return {};
  }
  const auto left = verify_scheme<Row>(t->left, low, &k, v);
  const auto right = verify_scheme<Row>(t->right, &k, high, v);
  typename Row::summary here;
  if (!v.fault.empty()) return here;
  if (t->size != 1 + t->left.size() + t->right.size()) {
    v.fault = "stored size wrong at " + key_text(k);
    return here;
  }
  if (std::string fault = Row::check(*t, left, right, here); !fault.empty()) {
    v.fault = fault + " at " + key_text(k);
    return here;
  }
  ++v.size;
  return here;
}

}  // namespace detail

// Checks search order, stored sizes and the row's invariant at every
// record; returns the size and the first fault found.
template <class Row, class Tree>
verdict verify_scheme(const Tree& t) {
  verdict v;
  detail::verify_scheme<Row>(t, nullptr, nullptr, v);
  return v;
}

}  // namespace joinery::testing
