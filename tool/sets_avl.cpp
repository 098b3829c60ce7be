// The operations of a script on AVL sets.
#include <cstdint>
#include <string>

#include <joinery/set.hpp>

#include "scheme_sets.hpp"

namespace joinery::tool {

template <class Key>
const scheme_operations<Key>& avl_operations() {
  static const operations_under<Key, avl> operations(balance::avl);
  return operations;
}

template const scheme_operations<std::int64_t>& avl_operations();
template const scheme_operations<std::string>& avl_operations();

}  // namespace joinery::tool
