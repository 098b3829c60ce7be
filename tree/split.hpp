// The generic primitives every update rests on: split, remove_max_elt and
// merge, and the single-key updates add_gen and remove_gen built from them.
//
// Each takes the balancing scheme's join as its first argument and builds
// trees only through it; none reads a height or makes a record itself.
// They follow one search path (or one spine), make one join per record
// passed, deepest first, and share every subtree off that path with the
// input. Paths are kept in a stack, not in nested calls, so unbalanced trees
// of any depth are accepted. A tree handed over (moved in) and held by
// nothing else is taken apart along the path instead of copied
// (tree/owned_path.hpp), with the same results.
#pragma once

#include <utility>

#include "tree/failure.hpp"
#include "tree/node.hpp"
#include "tree/owned_path.hpp"

namespace joinery {

// The keys below the split key, whether it was present, the keys above it.
template <class Key, class Compare>
struct split_result {
  tree<Key, Compare> left;
  bool found = false;
  tree<Key, Compare> right;
};

// A tree without its greatest key, and that key.
template <class Key, class Compare>
struct max_result {
  tree<Key, Compare> rest;
  Key max;
};

namespace detail {

// A split in two steps: the descent along the search path for `key`, made
// when the object is, then the rebuilding of the two halves. An update that
// finds nothing to change gives the tree back between the two.
template <class Key, class Compare>
class split_path {
  using tree_type = tree<Key, Compare>;
  using record = typename tree_type::record;

 public:
  split_path(tree_type t, const Key& key) : path_(std::move(t)) {
    // The joins on the way back up walk down the inner spines of the
    // subtrees that the descent leaves behind: the left spine of the latest
    // right subtree left behind, about as far as the descent has gone right
    // since, and the mirror. A cursor on each of these spines moves one
    // record down per level of the descent and asks for the next record and
    // for the child that the join will hang beside it; the record the
    // cursor reads was asked for one level earlier. The walks' cache misses
    // then overlap with the descent's instead of following it one by one.
    const record* left_spine = nullptr;
    const record* right_spine = nullptr;
    const record* at = path_.root();
    while (at != nullptr) {
      // One child is the next step of the descent and the other is joined
      // on the way back up: asking for both now overlaps their cache misses
      // with the comparison and with the rest of the descent.
      prefetch_record(at->left.get());
      prefetch_record(at->right.get());
      const auto order = Compare{}(key, at->key);
      if (order == 0) {
        found_ = true;
        break;
      }
      if (left_spine != nullptr) {
        prefetch_record(left_spine->right.get());
        left_spine = left_spine->left.get();
        prefetch_record(left_spine);
      }
      if (right_spine != nullptr) {
        prefetch_record(right_spine->left.get());
        right_spine = right_spine->right.get();
        prefetch_record(right_spine);
      }
      const bool went_left = order < 0;
      path_.push(at, went_left);
      if (went_left) {
        left_spine = at->right.get();
        at = at->left.get();
      } else {
        right_spine = at->left.get();
        at = at->right.get();
      }
    }
    path_.stop(at);
  }

  [[nodiscard]] bool found() const noexcept { return found_; }

  // The tree as it was given; instead of `finish`.
  [[nodiscard]] tree_type give_back() noexcept { return path_.give_back(); }

  // The two halves, each built by one join per record of the path, deepest
  // first. Once.
  template <class Join>
  [[nodiscard]] split_result<Key, Compare> finish(Join& join) {
    path_.take_apart();
    split_result<Key, Compare> result;
    if (found_) {
      // The found record's own subtrees, shared as they are; its key is
      // dropped.
      auto [left, right] = path_.take_bottom_children();
      result.left = std::move(left);
      result.found = true;
      result.right = std::move(right);
    }
    while (!path_.empty()) {
      auto up = path_.pop();
      if (up.went_left) {
        result.right = join(std::move(result.right), std::move(up.key), std::move(up.other));
      } else {
        result.left = join(std::move(up.other), std::move(up.key), std::move(result.left));
      }
    }
    return result;
  }

 private:
  owned_path<Key, Compare> path_;
  bool found_ = false;
};

}  // namespace detail

// The operations below have two forms. Given a tree as it is (an lvalue),
// they copy the records they rebuild and leave it as it was. Given a tree
// handed over (moved in), they take apart the records that it alone holds
// (tree/owned_path.hpp); the results are the same. A tree handed over is
// consumed: should the update fail partway, it may be left empty. The tree
// is moved from only once every argument is bound, so a key may be read
// from the very tree handed over, as in remove(t->key, std::move(t)).

namespace detail {

template <class Join, class Key, class Compare>
[[nodiscard]] split_result<Key, Compare> split_tree(Join& join, tree<Key, Compare> t, const Key& key) {
  split_path<Key, Compare> path(std::move(t), key);
  return path.finish(join);
}

template <class Join, class Key, class Compare>
[[nodiscard]] max_result<Key, Compare> remove_max_of(Join& join, tree<Key, Compare> t) {
  using record = typename tree<Key, Compare>::record;
  if (!t) throw Failure("arbre vide");
  owned_path<Key, Compare> spine(std::move(t));
  const record* at = spine.root();
  while (at->right) {
    spine.push(at, false);
    at = at->right.get();
  }
  spine.stop(at);
  spine.take_apart();
  auto [rest, max, none] = spine.take_bottom();
  while (!spine.empty()) {
    auto up = spine.pop();
    rest = join(std::move(up.other), std::move(up.key), std::move(rest));
  }
  return {std::move(rest), std::move(max)};
}

}  // namespace detail

template <class Join, class Key, class Compare>
[[nodiscard]] split_result<Key, Compare> split(Join&& join, const tree<Key, Compare>& t,
                                               const std::type_identity_t<Key>& key) {
  return detail::split_tree(join, t, key);
}
template <class Join, class Key, class Compare>
[[nodiscard]] split_result<Key, Compare> split(Join&& join, tree<Key, Compare>&& t,
                                               const std::type_identity_t<Key>& key) {
  return detail::split_tree(join, std::move(t), key);
}

template <class Join, class Key, class Compare>
[[nodiscard]] max_result<Key, Compare> remove_max_elt(Join&& join, const tree<Key, Compare>& t) {
  return detail::remove_max_of(join, t);
}
template <class Join, class Key, class Compare>
[[nodiscard]] max_result<Key, Compare> remove_max_elt(Join&& join, tree<Key, Compare>&& t) {
  return detail::remove_max_of(join, std::move(t));
}

// Every key of `left` must be below every key of `right`. An empty `left`
// gives `right` itself; otherwise the greatest key of `left` is taken out
// and joined back between the two (even when `right` is empty).
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> merge(Join&& join, tree<Key, Compare> left, tree<Key, Compare> right) {
  if (!left) return right;
  auto [rest, max] = remove_max_elt(join, std::move(left));
  return join(std::move(rest), std::move(max), std::move(right));
}

namespace detail {

// A present key gives back the very tree given. The split is decided only
// after its descent, so a tree handed over is given back whole.
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> add_to(Join& join, const Key& key, tree<Key, Compare> t) {
  split_path<Key, Compare> path(std::move(t), key);
  if (path.found()) return path.give_back();
  // Copied before the path is taken apart: in a tree out of order (made
  // with `node`), `key` could be one of the keys freed there.
  Key inserted = key;
  auto [left, found, right] = path.finish(join);
  return join(std::move(left), std::move(inserted), std::move(right));
}

// An absent key gives back the very tree given.
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> remove_from(Join& join, const Key& key, tree<Key, Compare> t) {
  split_path<Key, Compare> path(std::move(t), key);
  if (!path.found()) return path.give_back();
  auto [left, found, right] = path.finish(join);
  return merge(join, std::move(left), std::move(right));
}

}  // namespace detail

template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> add_gen(Join&& join, const std::type_identity_t<Key>& key,
                                         const tree<Key, Compare>& t) {
  return detail::add_to(join, key, t);
}
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> add_gen(Join&& join, const std::type_identity_t<Key>& key, tree<Key, Compare>&& t) {
  return detail::add_to(join, key, std::move(t));
}

template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> remove_gen(Join&& join, const std::type_identity_t<Key>& key,
                                            const tree<Key, Compare>& t) {
  return detail::remove_from(join, key, t);
}
template <class Join, class Key, class Compare>
[[nodiscard]] tree<Key, Compare> remove_gen(Join&& join, const std::type_identity_t<Key>& key, tree<Key, Compare>&& t) {
  return detail::remove_from(join, key, std::move(t));
}

}  // namespace joinery
