/// \file
/// How a tree orders its keys: the `Compare` argument of `tree`.
///
/// Either a three-way comparison, whose result converts to
/// `std::weak_ordering` (`std::compare_three_way`, the default, or any
/// function object returning `std::strong_ordering` or
/// `std::weak_ordering`), or a strict weak ordering written as a less-than,
/// returning `bool` (`std::less<>`, `std::greater<>`, a lambda `a < b`),
/// which is adapted to a three-way order. Under the default, keys that have
/// a `<` but no `<=>` are ordered by their `<`. A partial order (doubles
/// with NaN compared by `<=>`) is refused, and so is a key with no order at
/// all, each with one short error where the tree type is made. Two keys are
/// the same element exactly when they compare equivalent.
///
/// The caller guarantees that the order is a strict weak ordering and that
/// it never changes: a tree built under one order and searched under
/// another (or with keys whose order changed) gives wrong answers. The
/// comparison is default-constructed where it is used, so it carries no
/// state; it may throw, and an operation it throws from fails with that
/// exception, its inputs left as they were. A comparison that defines
/// `is_transparent` also orders other types against the keys, so that
/// look-ups need no key made for them (a `std::string` key found by a
/// `std::string_view`).
///
/// Everything this header declares is in `joinery::detail`: it is what the
/// tree reads of `Compare`, not an interface to call.
#pragma once

#include <compare>
#include <concepts>
#include <type_traits>

namespace joinery::detail {

template <class Compare, class A, class B>
concept three_way_order = requires(const Compare& c, const A& a, const B& b) {
  { c(a, b) } -> std::convertible_to<std::weak_ordering>;
};

template <class Compare, class A, class B>
concept less_than_order = !three_way_order<Compare, A, B> && requires(const Compare& c, const A& a, const B& b) {
  { c(a, b) } -> std::convertible_to<bool>;
};

template <class A, class B>
concept has_three_way = requires(const A& a, const B& b) {
  a <=> b;
};

template <class A, class B>
concept has_less = requires(const A& a, const B& b) {
  { a < b } -> std::convertible_to<bool>;
  { b < a } -> std::convertible_to<bool>;
};

// The default comparison on keys that have a < but no <=> at all (a
// standard library without <=> for its strings, or a key type of older
// C++): the < is used. Keys whose <=> is only a partial order stay refused.
template <class Compare, class A, class B>
concept natural_less = std::is_same_v<Compare, std::compare_three_way> && !has_three_way<A, B> && has_less<A, B>;

// A less-than: the comparison itself, or the keys' own < under the default.
template <class Compare, class A, class B>
concept less_order = less_than_order<Compare, A, B> || natural_less<Compare, A, B>;

template <class Compare, class Key>
concept key_order = three_way_order<Compare, Key, Key> || less_order<Compare, Key, Key>;

// Checked where a tree is used (made, and so dropped), not where its type
// is named, so that the type of a tree of keys without an order can still
// be asked about (`std::three_way_comparable`); in a function, so that the
// one error is all a compiler reports.
template <class Compare, class Key>
constexpr void require_key_order() noexcept {
  static_assert(key_order<Compare, Key>,
                "joinery: the keys have no order. Give the key type operator<=> (or operator<), or give the tree a "
                "comparison: a three-way one giving std::weak_ordering or std::strong_ordering, or a less-than such "
                "as std::less<> (a partial order such as <=> on floating-point numbers is refused)");
}

template <class Compare>
concept transparent = requires {
  typename Compare::is_transparent;
};

// Whether `Compare` orders a `Probe` against the keys directly: it is a
// key, or the comparison is transparent and takes it.
template <class Compare, class Probe, class Key>
concept direct_probe = std::is_same_v<Probe, Key> ||
    (transparent<Compare> && (three_way_order<Compare, Probe, Key> || less_order<Compare, Probe, Key>));

// What a look-up takes: a probe ordered directly, or anything that becomes
// a key (a string literal for a std::string key, say).
template <class Compare, class Probe, class Key>
concept probe_order = direct_probe<Compare, Probe, Key> || std::is_convertible_v<const Probe&, Key>;

// The probe as the look-up compares it: itself, or the key it becomes.
template <class Compare, class Key, class Probe>
[[nodiscard]] decltype(auto) probe_key(const Probe& probe) {
  if constexpr (direct_probe<Compare, Probe, Key>) {
    return (probe);
  } else {
    return Key(probe);
  }
}

// The three-way order that `Compare` gives, and its two questions that a
// descent asks, each with one call of a less-than.
template <class Compare>
struct order {
  template <class A, class B>
  [[nodiscard]] static bool before(const A& a, const B& b) {
    if constexpr (less_than_order<Compare, A, B>) {
      return Compare{}(a, b);
    } else {
      return a < b;
    }
  }

  template <class A, class B>
  [[nodiscard]] static std::weak_ordering compare(const A& a, const B& b) {
    if constexpr (three_way_order<Compare, A, B>) {
      return Compare{}(a, b);
    } else if constexpr (less_order<Compare, A, B>) {
      if (before(a, b)) return std::weak_ordering::less;
      if (before(b, a)) return std::weak_ordering::greater;
      return std::weak_ordering::equivalent;
    } else {
      // Refused where the tree is made (node.hpp); this keeps that the
      // one error.
      return std::weak_ordering::equivalent;
    }
  }

  // a < b
  template <class A, class B>
  [[nodiscard]] static bool less(const A& a, const B& b) {
    if constexpr (less_order<Compare, A, B>) {
      return before(a, b);
    } else {
      return compare(a, b) < 0;
    }
  }

  // a > b
  template <class A, class B>
  [[nodiscard]] static bool greater(const A& a, const B& b) {
    if constexpr (less_order<Compare, B, A>) {
      return before(b, a);
    } else {
      return compare(a, b) > 0;
    }
  }
};

// What a container gives as its `key_compare`: the less-than that std code
// expects of an ordered container's comparison, `key_comp()(a, b)` true
// when `a` comes before `b`, made from the order the tree keeps, three-way
// or less-than. Transparent when that order is.
template <class Compare>
struct key_less_base {};
template <transparent Compare>
struct key_less_base<Compare> {
  using is_transparent = void;
};

template <class Compare>
struct key_less : key_less_base<Compare> {
  template <class A, class B>
  requires(three_way_order<Compare, A, B> || less_order<Compare, A, B>) [[nodiscard]] bool operator()(
      const A& a, const B& b) const {
    return order<Compare>::less(a, b);
  }
};

// The order a container is given, or that a `key_compare` was made from:
// what the constructors and deduction guides that take a comparison read.
template <class Compare>
struct order_named {
  using type = Compare;
};
template <class Compare>
struct order_named<key_less<Compare>> {
  using type = Compare;
};
template <class Compare>
using order_named_t = typename order_named<Compare>::type;

// A comparison object that a container of the order `Compare` takes: that
// order, or the `key_compare` made from it.
template <class Order, class Compare>
concept names_order = std::is_same_v<Order, Compare> || std::is_same_v<Order, key_less<Compare>>;

// The part of a key that `Compare` orders: the key itself, or, for a
// comparison that orders entries by their keys alone (a map's), what it
// projects. Keys equivalent under `Compare` may still differ in this part;
// entries that differ only in their values never do.
template <class Compare, class Key>
[[nodiscard]] constexpr const auto& ordered_part(const Key& key) noexcept {
  if constexpr (requires { Compare::ordered_part(key); }) {
    return Compare::ordered_part(key);
  } else {
    return key;
  }
}

}  // namespace joinery::detail
