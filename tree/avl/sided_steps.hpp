// The steps of a split's descent kept by the half they go to, for the fused
// updates (update.hpp).
//
// Each record that the descent passes goes to one half of the split: one it
// left on its right (its key and right subtree) to the greater, one it left
// on its left to the lesser. The two halves are rebuilt independently, each
// from its own records, deepest first, so the steps are written into one
// list per half as the descent goes, with no branch on the side: the
// rebuilding then walks each list without asking at every record which way
// the path went, a question whose answer is as random as the keys.
//
// As with owned_path (handover.hpp), the records at the top of the path
// that the path alone holds are taken apart instead of copied. The lists
// have room for `Room` steps: the fused updates take trees no taller.
#pragma once

#include <cstddef>
#include <utility>

#include "../detail/handover.hpp"
#include "../detail/inline.hpp"
#include "../detail/ownership.hpp"

namespace joinery::detail {

template <class Tree, std::size_t Room>
class sided_steps {
  using record = typename Tree::record;
  using own = ownership<Tree>;

  struct step {
    const record* at;
    std::size_t depth;  // steps above it on the path
  };

  // One half's steps, the shallowest first.
  struct side_list {
    step steps[Room];
    std::size_t count = 0;
  };

 public:
  // A record of the path as its half takes it: the subtree off the path and
  // the key.
  struct passed {
    Tree other;
    taken_key<Tree> key;
  };

  explicit sided_steps(Tree t) noexcept : start_(t.get()), root_(std::move(t)) {}
  sided_steps(const Tree& t, borrowed_t) noexcept : start_(t.get()) {}
  sided_steps(const sided_steps&) = delete;
  sided_steps& operator=(const sided_steps&) = delete;
  ~sided_steps() {
    if (unfreed_ != 0) free_shells();
  }

  [[nodiscard]] const record* root() const noexcept { return start_; }
  // Takes over the tree walked, which the caller held (the same tree).
  void hold(Tree t) noexcept { root_ = std::move(t); }

  // The descent, top down. Both lists are written, and only the one of the
  // side taken grows.
  JOINERY_ALWAYS_INLINE void push(const record* at, bool went_left) noexcept {
    path_[depth_] = at;
    lesser_.steps[lesser_.count] = {at, depth_};
    greater_.steps[greater_.count] = {at, depth_};
    const std::size_t left = went_left;
    greater_.count += left;
    lesser_.count += 1 - left;
    ++depth_;
  }
  // The record the descent ended on, or null.
  void stop(const record* bottom) noexcept { bottom_ = bottom; }

  // The tree as it was handed over, for an update that changes nothing.
  // Only before `take_apart`.
  [[nodiscard]] Tree give_back() noexcept { return std::move(root_); }

  // Counts the records at the top of the path that it alone holds, its
  // shells; a handle on the first record below them holds the rest of the
  // path alive while it is rebuilt.
  void take_apart() noexcept {
    while (shells_ < depth_ && own::sole(path_[shells_])) ++shells_;
    unfreed_ = shells_;
    if (shells_ == 0) {
      below_ = std::move(root_);
      return;
    }
    own::forget(root_);
    const record* last = path_[shells_ - 1];
    const record* next = shells_ < depth_ ? path_[shells_] : bottom_;
    below_ = own::adopt(last->left.get() == next ? last->left : last->right);
  }

  // The two subtrees of the record the descent stopped on (not null), its
  // key dropped: taken out of it when the path alone holds it. After
  // `take_apart`; once.
  [[nodiscard]] std::pair<Tree, Tree> take_bottom_children() {
    if (below_.get() == bottom_) return detail::take_children(std::move(below_));
    return {bottom_->left, bottom_->right};
  }

  // The records left behind on their right, for the greater half, and on
  // their left, for the lesser, each deepest first: those the path alone
  // holds given as shells, the others copied. A key that fails to copy
  // leaves its record to the path.
  [[nodiscard]] bool greater_empty() const noexcept { return greater_.count == 0; }
  [[nodiscard]] bool lesser_empty() const noexcept { return lesser_.count == 0; }
  [[nodiscard]] JOINERY_ALWAYS_INLINE passed pop_greater() { return pop(greater_, true); }
  [[nodiscard]] JOINERY_ALWAYS_INLINE passed pop_lesser() { return pop(lesser_, false); }

 private:
  [[nodiscard]] JOINERY_ALWAYS_INLINE passed pop(side_list& list, bool went_left) {
    const step s = list.steps[list.count - 1];
    const Tree& link = went_left ? s.at->right : s.at->left;
    if (s.depth >= shells_) {
      passed p{link, key_of_shared<Tree>(s.at)};
      --list.count;
      return p;
    }
    if constexpr (keeps_shells<Tree>) {
      passed p{own::adopt(link), shell<Tree>(s.at)};
      --list.count;
      --unfreed_;
      return p;
    } else {
      passed p{{}, s.at->key};
      p.other = own::adopt(link);
      --list.count;
      --unfreed_;
      own::dispose(s.at);
      return p;
    }
  }

  // Shells not yet rebuilt, when the rebuilding stopped on an exception:
  // their subtrees off the path are released and their storage freed.
  [[gnu::noinline, gnu::cold]] void free_shells() noexcept {
    free_shells_of(greater_, true);
    free_shells_of(lesser_, false);
  }
  void free_shells_of(side_list& list, bool went_left) noexcept {
    for (; list.count > 0; --list.count) {
      const step s = list.steps[list.count - 1];
      if (s.depth >= shells_) continue;
      const Tree other = own::adopt(went_left ? s.at->right : s.at->left);
      own::dispose(s.at);
    }
  }

  const record* start_;
  Tree root_;
  const record* path_[Room];
  side_list lesser_;
  side_list greater_;
  std::size_t depth_ = 0;
  std::size_t shells_ = 0;   // the steps at the top of the path that are shells
  std::size_t unfreed_ = 0;  // shells not yet rebuilt
  const record* bottom_ = nullptr;
  Tree below_;
};

}  // namespace joinery::detail
