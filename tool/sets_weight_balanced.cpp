// The operations of a script on weight-balanced sets.
#include <cstdint>
#include <string>

#include <joinery/weight_balanced.hpp>

#include "scheme_sets.hpp"

namespace joinery::tool {

template <class Key>
const scheme_operations<Key>& weight_balanced_operations() {
  static const operations_under<Key, weight_balanced> operations(balance::weight_balanced);
  return operations;
}

template const scheme_operations<std::int64_t>& weight_balanced_operations();
template const scheme_operations<std::string>& weight_balanced_operations();

}  // namespace joinery::tool
