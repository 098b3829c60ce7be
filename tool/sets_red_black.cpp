// The operations of a script on red-black sets.
#include <cstdint>
#include <string>

#include <joinery/red_black.hpp>

#include "scheme_sets.hpp"

namespace joinery::tool {

template <class Key>
const scheme_operations<Key>& red_black_operations() {
  static const operations_under<Key, red_black> operations(balance::red_black);
  return operations;
}

template const scheme_operations<std::int64_t>& red_black_operations();
template const scheme_operations<std::string>& red_black_operations();

}  // namespace joinery::tool
