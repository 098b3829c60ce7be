// The descent of a split: the search path for a key, kept for the rebuilding
// that follows, with the next records asked for ahead of their use.
#pragma once

#include <type_traits>
#include <utility>

#include "../order.hpp"
#include "handover.hpp"
#include "prefetch.hpp"
#include "select.hpp"

namespace joinery::detail {

// `Steps` keeps the steps for the rebuilding: by default an owned_path,
// whose rebuilding goes back up the path in order.
template <class Tree, class Steps = owned_path<Tree>>
class search_path : public Steps {
  using record = typename Tree::record;

 public:
  // Walks from the root toward `key` (compared as the first operand), until
  // a record holds it or the path ends.
  search_path(Tree t, const typename Tree::key_type& key) : search_path(std::move(t), toward(key)) {}
  // The same walk of a tree that the caller still holds, and hands over to
  // the path (`hold`) before it is taken apart.
  search_path(const Tree& t, borrowed_t, const typename Tree::key_type& key) : Steps(t, borrowed) { walk(toward(key)); }

  // Walks from the root as `steer(record)` says at each record: below zero
  // to the left, above zero to the right, and zero where the path stops on a
  // record that is found.
  template <class Steer>
  requires std::is_invocable_v<Steer&, const record&> search_path(Tree t, Steer steer) : Steps(std::move(t)) {
    walk(steer);
  }

  // Whether a record of the path holds the key (the record it stopped on).
  [[nodiscard]] bool found() const noexcept { return found_; }

 private:
  [[nodiscard]] static auto toward(const typename Tree::key_type& key) {
    return [&key](const record& at) { return order<typename Tree::key_order>::compare(key, at.key); };
  }

  // The walk. The joins on the way back up walk down the inner spines of the subtrees
  // that the descent leaves behind: the left spine of the latest right
  // subtree left behind, about as far as the descent has gone right since,
  // and the mirror. A cursor on each of these spines moves one record down
  // per level of the descent and asks for the next record and for the child
  // that the join will hang beside it; the record the cursor reads was asked
  // for one level earlier. The walks' cache misses then overlap with the
  // descent's instead of following it one by one.
  template <class Steer>
  void walk(Steer&& steer) {
    const record* left_spine = nullptr;
    const record* right_spine = nullptr;
    const record* at = this->root();
    while (at != nullptr) {
      // One child is the next step of the descent and the other is joined on
      // the way back up: asking for both now overlaps their misses with the
      // comparison and with the rest of the descent.
      prefetch_record(at->left.get());
      prefetch_record(at->right.get());
      const auto way = steer(*at);
      if (way == 0) [[unlikely]] {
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
      // Which way the search goes depends on the key, and a branch on it
      // is mispredicted at every other level: the next record and the
      // subtree left behind are chosen by conditional moves instead. The
      // side is hidden from the optimizer, which would otherwise branch on
      // it once and copy the rest of the step into both ways.
      bool went_left = way < 0;
#if defined(__GNUC__)
      asm("" : "+r"(went_left));
#endif
      this->push(at, went_left);
      left_spine = select(went_left, at->right.get(), left_spine);
      right_spine = select(went_left, right_spine, at->left.get());
      at = select(went_left, at->left.get(), at->right.get());
    }
    this->stop(at);
  }

  bool found_ = false;
};

}  // namespace joinery::detail
