// A join that records its calls: run a generic operation (union_gen,
// add_gen, split, ...) with it and every join that the operation's
// recursion makes, those of its splits included, is kept with its inputs
// and its result, in the order made. It joins with join_avl, so the
// operation's result is the one the AVL instance gives.
#pragma once

#include <utility>
#include <vector>

#include <joinery/tree.hpp>

namespace joinery::tool {

template <class Key>
struct join_call {
  tree<Key> left;
  Key key;
  tree<Key> right;
  tree<Key> result;
};

template <class Key>
class recording_join {
 public:
  explicit recording_join(std::vector<join_call<Key>>& calls) noexcept : calls_(&calls) {}

  // The inputs are kept as they were given, so join_avl copies the records
  // it rebuilds instead of taking apart those of the trees kept here.
  [[nodiscard]] tree<Key> operator()(tree<Key> left, Key key, tree<Key> right) const {
    tree<Key> result = join_avl(left, key, right);
    calls_->push_back({std::move(left), std::move(key), std::move(right), result});
    return result;
  }

 private:
  std::vector<join_call<Key>>* calls_;
};

}  // namespace joinery::tool
