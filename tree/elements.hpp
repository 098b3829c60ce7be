/// \file
/// `elements`: the keys of a tree as an ascending list. Apart from the other
/// queries because `std::vector` is the one heavy header they would need.
#pragma once

#include <vector>

#include "query.hpp"

namespace joinery {

/// All keys of `t` in ascending order, copied into a new vector. O(n); may
/// throw `std::bad_alloc` and what copying a key throws.
template <class Key, class Compare, class Storage, class Balance>
[[nodiscard]] std::vector<Key> elements(const tree<Key, Compare, Storage, Balance>& t) {
  std::vector<Key> keys;
  iter([&keys](const Key& key) { keys.push_back(key); }, t);
  return keys;
}

}  // namespace joinery
