// std::hash of a tree whose keys have one: it combines the keys' hashes in
// ascending order, so equal sets hash alike whatever their shapes. O(n).
#pragma once

#include <cstddef>
#include <functional>

#include "set.hpp"

template <class Key, class Compare, class Storage>
requires requires(const Key& key) {
  { std::hash<Key>{}(key) } -> std::convertible_to<std::size_t>;
}
struct std::hash<joinery::tree<Key, Compare, Storage>> {
  [[nodiscard]] std::size_t operator()(const joinery::tree<Key, Compare, Storage>& t) const {
    std::size_t h = t.size();
    for (const Key& key : t) h ^= std::hash<Key>{}(key) + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    return h;
  }
};
