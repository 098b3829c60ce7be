/// \file
/// `std::hash` of a tree whose keys have one, and of a map whose keys and
/// values have one.
///
/// The hash combines theirs in ascending key order, so equal sets (and maps)
/// hash alike whatever their shapes. O(n): nothing is cached in the
/// records.
#pragma once

#include <cstddef>
#include <functional>

#include "map.hpp"
#include "set.hpp"

/// The hash of a set: equal sets hash alike, whatever their shapes.
///
/// \headerfile hash.hpp <joinery/tree.hpp>
template <class Key, class Compare, class Storage, class Balance>
requires requires(const Key& key) {
  { std::hash<Key>{}(key) } -> std::convertible_to<std::size_t>;
}
struct std::hash<joinery::tree<Key, Compare, Storage, Balance>> {
  /// The hash of the keys of `t`, in ascending order, and of its size. O(n).
  [[nodiscard]] std::size_t operator()(const joinery::tree<Key, Compare, Storage, Balance>& t) const {
    std::size_t h = t.size();
    for (const Key& key : t) h ^= std::hash<Key>{}(key) + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    return h;
  }
};

/// The hash of a map: equal maps hash alike, whatever their shapes.
///
/// \headerfile hash.hpp <joinery/tree.hpp>
template <class Key, class Value, class Compare, class Storage, class Balance>
requires requires(const Key& key, const Value& value) {
  { std::hash<Key>{}(key) } -> std::convertible_to<std::size_t>;
  { std::hash<Value>{}(value) } -> std::convertible_to<std::size_t>;
}
struct std::hash<joinery::map<Key, Value, Compare, Storage, Balance>> {
  /// The hash of the keys and values of `m`, in ascending key order, and of
  /// its size. O(n).
  [[nodiscard]] std::size_t operator()(const joinery::map<Key, Value, Compare, Storage, Balance>& m) const {
    std::size_t h = m.size();
    for (const auto& [key, value] : m) {
      h ^= std::hash<Key>{}(key) + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
      h ^= std::hash<Value>{}(value) + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    }
    return h;
  }
};
