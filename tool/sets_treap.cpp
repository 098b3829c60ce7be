// The operations of a script on treap sets.
#include <cstdint>
#include <string>

#include <joinery/treap.hpp>

#include "scheme_sets.hpp"

namespace joinery::tool {

template <class Key>
const scheme_operations<Key>& treap_operations() {
  static const operations_under<Key, treap> operations(balance::treap);
  return operations;
}

template const scheme_operations<std::int64_t>& treap_operations();
template const scheme_operations<std::string>& treap_operations();

}  // namespace joinery::tool
