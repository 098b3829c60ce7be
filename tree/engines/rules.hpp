// The rules of union, intersection and difference: the two steps that make
// each of them out of the one recursion they share (divide.hpp), written
// once for the sequential and the parallel forms, for sets and for maps.
//
// `leaf(t1, t2, answer)` ends the recursion where one side is empty, giving
// the answer (an input itself where it can); `combine(join, lesser, key,
// found, greater)` puts the results of the two halves together around the
// second tree's key, by the scheme's join or, where the key does not belong
// to the result, by merge.
#pragma once

#include <utility>

#include "../split.hpp"

namespace joinery::detail {

// The keys in either tree: where one is empty, the other itself; else the
// halves joined around the second tree's key (its copy is kept).
struct union_rules {
  template <class Tree>
  static bool leaf(const Tree& t1, const Tree& t2, Tree& answer) {
    if (t1 && t2) return false;
    answer = t1 ? t1 : t2;
    return true;
  }
  template <class Join, class Tree, class Key>
  static Tree combine(Join& join, Tree lesser, const Key& key, bool, Tree greater) {
    return join(std::move(lesser), key, std::move(greater));
  }
};

// The keys in both: where one is empty, none; else the halves joined around
// the key when the first tree held it, and merged when not.
struct inter_rules {
  template <class Tree>
  static bool leaf(const Tree& t1, const Tree& t2, Tree& answer) {
    if (t1 && t2) return false;
    answer = Tree{};
    return true;
  }
  template <class Join, class Tree, class Key>
  static Tree combine(Join& join, Tree lesser, const Key& key, bool found, Tree greater) {
    if (found) return join(std::move(lesser), key, std::move(greater));
    return merge(join, std::move(lesser), std::move(greater));
  }
};

// The keys of the first that are not in the second: the first itself where
// either is empty; else the halves merged, the key left out.
struct diff_rules {
  template <class Tree>
  static bool leaf(const Tree& t1, const Tree& t2, Tree& answer) {
    if (t1 && t2) return false;
    answer = t1;
    return true;
  }
  template <class Join, class Tree, class Key>
  static Tree combine(Join& join, Tree lesser, const Key&, bool, Tree greater) {
    return merge(join, std::move(lesser), std::move(greater));
  }
};

}  // namespace joinery::detail
