#include "sets.hpp"

namespace joinery::tool {

template <class Key>
const scheme_operations<Key>& operations_of(balance b) {
  switch (b) {
    case balance::weight_balanced:
      return weight_balanced_operations<Key>();
    case balance::red_black:
      return red_black_operations<Key>();
    case balance::treap:
      return treap_operations<Key>();
    case balance::avl:
      break;
  }
  return avl_operations<Key>();
}

template const scheme_operations<std::int64_t>& operations_of(balance);
template const scheme_operations<std::string>& operations_of(balance);

}  // namespace joinery::tool
