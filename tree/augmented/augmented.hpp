/// \file
/// Augmented trees as a scheme, `augmented<Augmentation, Balance>`: the
/// records of `Balance` (AVL by default), each of which also keeps the
/// combination of the values of the elements in its subtree, under the
/// augmentation's associative `combine`. A set or a map of this scheme is
/// balanced, joined and updated exactly as one of `Balance` is, and has the
/// same shapes; `node` alone computes the augmented value, from the
/// record's two children and its element, so every operation that makes a
/// record (insertion, removal, split, join, the set algebra, the builds and
/// the parallel forms) keeps it, at O(1) more per record made, and shares
/// what it did not rebuild. augmented_map.hpp names the maps of it and the
/// queries it answers in O(log n).
///
/// An augmentation is a type with
///
///     using value_type = ...;                   // the augmented values
///     value_type of(const Key& key, const Value& value);   // one entry of a map
///     value_type of(const Key& key);            // one key of a set
///     value_type combine(const value_type& a, const value_type& b);
///     value_type identity();
///
/// (static or not: the functions are called on a default-constructed
/// augmentation, which carries no state), where `combine` is associative
/// and `identity()` is its identity, so that the values form a monoid:
/// `combine(a, combine(b, c)) == combine(combine(a, b), c)` and
/// `combine(identity(), a) == a == combine(a, identity())`. It need not be
/// commutative: values are always combined in the order of their keys. A
/// map or set whose augmentation lacks one of these is refused with one
/// message that says what it needs.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "../avl/avl.hpp"
#include "../detail/inline.hpp"
#include "../node.hpp"

namespace joinery {

/// Whether `Augmentation` gives a monoid of augmented values: its
/// `value_type`, an associative `combine(a, b)` and its `identity()`, on a
/// default-constructed augmentation. (That `combine` is associative and
/// `identity()` its identity is the caller's promise; the tests of an
/// augmentation check them on samples.)
template <class Augmentation>
concept augmentation_monoid = std::default_initializable<Augmentation> && requires {
  typename Augmentation::value_type;
} && std::copy_constructible<typename Augmentation::value_type> &&
    requires(const Augmentation& a, const typename Augmentation::value_type& v) {
  { a.identity() } -> std::convertible_to<typename Augmentation::value_type>;
  { a.combine(v, v) } -> std::convertible_to<typename Augmentation::value_type>;
};

/// Whether `Augmentation` is a monoid that also gives the value of one
/// element: `of(key, value)` for the entries of a map (`Of` the key and the
/// value types), `of(key)` for the keys of a set.
template <class Augmentation, class... Of>
concept augmentation = augmentation_monoid<Augmentation> && requires(const Augmentation& a, const Of&... of) {
  { a.of(of...) } -> std::convertible_to<typename Augmentation::value_type>;
};

namespace detail {

// The augmented values of `Augmentation`, or a placeholder where it names
// none, so that a record type can still be formed while the one message
// says what is missing.
template <class Augmentation>
struct augmented_value_of {
  struct none {};
  using type = none;
};
template <class Augmentation>
requires requires { typename Augmentation::value_type; }
struct augmented_value_of<Augmentation> {
  using type = typename Augmentation::value_type;
};

// An element of a map's tree: an entry, whose key and value are given to
// `of` apart.
template <class Element>
struct is_entry : std::false_type {};
template <class Key, class Value>
struct is_entry<std::pair<const Key, Value>> : std::true_type {};

// Whether `Augmentation` gives the value of an `Element`: of its key and
// value for an entry, of itself for a key.
template <class Augmentation, class Element>
struct values_elements : std::bool_constant<augmentation<Augmentation, Element>> {};
template <class Augmentation, class Key, class Value>
struct values_elements<Augmentation, std::pair<const Key, Value>>
    : std::bool_constant<augmentation<Augmentation, Key, Value>> {};

// The augmented value of one element.
template <class Augmentation, class Element>
[[nodiscard]] JOINERY_ALWAYS_INLINE typename Augmentation::value_type value_of_element(const Element& e) {
  if constexpr (is_entry<Element>::value) {
    return Augmentation{}.of(e.first, e.second);
  } else {
    return Augmentation{}.of(e);
  }
}

// What an augmented record keeps before its scheme's data: first, so that
// a value of eight bytes and an AVL height of four leave the record's size
// the four bytes beside the height.
template <class Value>
struct augmented_field {
  const Value augmented_value;  ///< The combination of the values of the subtree's elements, in key order.
};

}  // namespace detail

/// The augmented scheme: the trees of `Balance`, each record also keeping
/// the combination of its subtree's values under `Augmentation` (see the
/// file's description for what an augmentation gives).
///
/// \tparam Augmentation the monoid of augmented values and the value of
///   one element.
/// \tparam Balance the balancing scheme that shapes the trees: `avl`, the
///   default, `weight_balanced`, `red_black` or `treap`.
///
/// \headerfile augmented.hpp <joinery/augmented_map.hpp>
template <class Augmentation, class Balance = avl>
struct augmented {
  static_assert(
      augmentation_monoid<Augmentation>,
      "joinery: an augmentation gives value_type, of(key, value) for the entries of a map (of(key) for the keys of "
      "a set), an associative combine(a, b) and its identity(), each callable on a default-constructed "
      "augmentation");
  static_assert(balancing_scheme<Balance>,
                "joinery: an augmented scheme augments a balancing scheme, such as joinery::avl");

  using augmentation_type = Augmentation;                                      ///< The augmentation.
  using base_scheme = Balance;                                                 ///< The scheme augmented.
  using value_type = typename detail::augmented_value_of<Augmentation>::type;  ///< The augmented values.

  /// What an augmented record keeps besides its size: its
  /// `augmented_value`, and then what a record of `Balance` keeps (an AVL
  /// `height`), each read by name.
  struct data : detail::augmented_field<value_type>, Balance::data {
    /// The augmented value and the data of the scheme augmented.
    data(value_type value, const typename Balance::data& base)
        : detail::augmented_field<value_type>{std::move(value)}, Balance::data(base) {}
  };

  /// The data of `node(left, key, right)`: that of `Balance`, with the
  /// children's augmented values combined around the element's, each side
  /// only where there is one. Passes on the choice of a join that makes one
  /// (a colour, a priority).
  template <class Tree, class... Choice>
  requires requires(const Tree& t, const typename Tree::key_type& k, const Choice&... c) {
    Balance::make(t, k, t, c...);
  }
  [[nodiscard]] JOINERY_ALWAYS_INLINE static data make(const Tree& left, const typename Tree::key_type& key,
                                                       const Tree& right, const Choice&... choice) {
    constexpr bool gives_values = detail::values_elements<Augmentation, typename Tree::key_type>::value;
    if constexpr (!augmentation_monoid<Augmentation>) {
      // Refused at the scheme's own check; this keeps that the one error.
      return data(value_type{}, Balance::make(left, key, right, choice...));
    } else if constexpr (!gives_values) {
      static_assert(
          gives_values,
          "joinery: an augmentation gives value_type, of(key, value) for the entries of a map (of(key) for the keys of "
          "a set), an associative combine(a, b) and its identity(), each callable on a default-constructed "
          "augmentation");
      return data(Augmentation{}.identity(), Balance::make(left, key, right, choice...));
    } else {
      const Augmentation a{};
      value_type value = detail::value_of_element<Augmentation>(key);
      if (left) value = a.combine(left->augmented_value, value);
      if (right) value = a.combine(value, right->augmented_value);
      return data(std::move(value), Balance::make(left, key, right, choice...));
    }
  }

  /// The choice that a record's data was made with, where `Balance` makes one.
  template <class Data>
  requires requires(const Data& d) { Balance::choice(d); }
  [[nodiscard]] static auto choice(const Data& d) noexcept { return Balance::choice(d); }

  /// Whether the data is within the limits of `Balance`.
  [[nodiscard]] static bool fits(const data& d) noexcept { return detail::fits<Balance>(d); }
  /// A record's placement in the storage: that of `Balance`.
  [[nodiscard]] static std::ptrdiff_t placement(const data& d, std::uint64_t size) noexcept {
    return detail::placement<Balance>(d, size);
  }

  /// The join of `Balance`: its records made through `node`, which keeps
  /// the augmented values.
  static constexpr const auto& join = Balance::join;

  /// The fused insertion of `Balance`, where it has one.
  template <class Tree>
  requires requires(const typename std::remove_cvref_t<Tree>::key_type& k, Tree&& t) {
    Balance::add(k, std::forward<Tree>(t));
  }
  [[nodiscard]] JOINERY_ALWAYS_INLINE static std::remove_cvref_t<Tree> add(
      const typename std::remove_cvref_t<Tree>::key_type& key, Tree&& t) {
    return Balance::add(key, std::forward<Tree>(t));
  }
  /// The fused removal of `Balance`, where it has one.
  template <class Tree>
  requires requires(const typename std::remove_cvref_t<Tree>::key_type& k, Tree&& t) {
    Balance::remove(k, std::forward<Tree>(t));
  }
  [[nodiscard]] JOINERY_ALWAYS_INLINE static std::remove_cvref_t<Tree> remove(
      const typename std::remove_cvref_t<Tree>::key_type& key, Tree&& t) {
    return Balance::remove(key, std::forward<Tree>(t));
  }

  /// Whether the builds may make a node over two halves directly, as for
  /// `Balance`.
  static constexpr bool balanced_halves = requires { requires Balance::balanced_halves; };

  /// The left part of a tree of m keys inserted in ascending order, where
  /// `Balance` says.
  [[nodiscard]] static std::size_t ascending_left_size(std::size_t m) noexcept requires requires {
    Balance::ascending_left_size(m);
  }
  { return Balance::ascending_left_size(m); }
};

namespace detail {

// Whether a tree's scheme is augmented.
template <class Balance>
struct is_augmented : std::false_type {};
template <class Augmentation, class Balance>
struct is_augmented<augmented<Augmentation, Balance>> : std::true_type {};

}  // namespace detail

}  // namespace joinery
