// A cursor over the keys of a tree in ascending order, one at a time.
#pragma once

#include "../detail/small_stack.hpp"

namespace joinery::detail {

// The stack holds the records whose key comes next once their left subtree
// is done; it stays inline for any balanced tree.
template <class Tree>
class in_order {
  using record = typename Tree::record;

 public:
  explicit in_order(const Tree& t) { descend(t.get()); }

  // The next key, or null at the end. The tree must outlive the cursor.
  [[nodiscard]] const typename Tree::key_type* next() {
    if (pending_.empty()) return nullptr;
    const record* at = pending_.pop();
    descend(at->right.get());
    return &at->key;
  }

 private:
  void descend(const record* at) {
    for (; at != nullptr; at = at->left.get()) pending_.push(at);
  }

  small_stack<const record*> pending_;
};

}  // namespace joinery::detail
