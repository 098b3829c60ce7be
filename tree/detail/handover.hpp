// Taking apart the records of a tree handed over to an update.
//
// The updates descend first and then make one new record per record passed,
// deepest first. When the tree was handed over (moved in) and its handle is
// its root's only owner, the records at the top of the path whose counts are
// 1 belong to the update alone: the old tree dies as the new one replaces
// it, and nobody else can see them (ownership.hpp). Those records are taken
// apart instead of copied: the child that the path left behind moves out
// with no change of counts, and the record itself is kept as a shell
// (shell.hpp), in whose storage the record made next with its key is built,
// so that neither the atomic increments of copying, nor a release walk over
// the old path, nor storage taken and freed are needed. A tree copied in
// shares its root, whose count is then at least 2, and the whole path is
// copied as before (each key into a record of its own, made at once, which
// then serves as the shell). The shapes are the same either way.
#pragma once

#include <cstddef>
#include <utility>

#include "inline.hpp"
#include "ownership.hpp"
#include "shell.hpp"
#include "small_stack.hpp"

namespace joinery::detail {

// Says that a path walks a tree that its caller still holds, and that the
// caller hands over (`hold`) only once the update has done all that may
// fail before anything is taken apart, so that a failure leaves the tree
// with its caller.
struct borrowed_t {};
inline constexpr borrowed_t borrowed{};

// The three parts of a node, its key as an update holds it (shell.hpp).
template <class Tree>
struct node_parts {
  Tree left;
  taken_key<Tree> key;
  Tree right;
};

// The key of a record that others hold too, copied: into a record of its
// own, where the tree keeps shells.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE taken_key<Tree> key_of_shared(const typename Tree::record* r) {
  if constexpr (keeps_shells<Tree>) {
    return make_shell<Tree>(r->key);
  } else {
    return r->key;
  }
}

// The parts of a non-empty tree handed over by value. When the handle is its
// record's only owner, the record is taken apart: its children move out with
// no change of counts and the record is kept as a shell for its key.
// Otherwise they are copied, and the handle is dropped. A key that fails to
// copy leaves `t` whole.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE node_parts<Tree> take_apart(Tree t) {
  using own = ownership<Tree>;
  const auto* r = t.get();
  if (!own::sole(r)) return {r->left, key_of_shared<Tree>(r), r->right};
  if constexpr (keeps_shells<Tree>) {
    node_parts<Tree> parts{own::adopt(r->left), shell<Tree>(r), own::adopt(r->right)};
    own::forget(t);
    return parts;
  } else {
    node_parts<Tree> parts{{}, r->key, {}};
    parts.left = own::adopt(r->left);
    parts.right = own::adopt(r->right);
    own::forget(t);
    own::dispose(r);
    return parts;
  }
}

// The two subtrees of a non-empty tree handed over by value, its key dropped:
// taken out of a record that the handle alone holds, copied otherwise.
template <class Tree>
[[nodiscard]] JOINERY_ALWAYS_INLINE std::pair<Tree, Tree> take_children(Tree t) {
  using own = ownership<Tree>;
  const auto* r = t.get();
  if (!own::sole(r)) return {r->left, r->right};
  std::pair<Tree, Tree> children{own::adopt(r->left), own::adopt(r->right)};
  own::forget(t);
  own::dispose(r);
  return children;
}

// A path down a tree about to be rebuilt from its bottom up. It starts from
// a handle of its own; `take_apart` then decides which records at its top
// the path alone holds (its shells), and `pop` takes those apart and copies
// the others.
template <class Tree>
class owned_path {
  using record = typename Tree::record;
  using own = ownership<Tree>;

  struct step {
    const record* at;
    bool went_left;
  };

 public:
  // A record of the path, as the rebuilding takes it: the child that the
  // path did not take, the key, and the side the path took.
  struct passed {
    Tree other;
    taken_key<Tree> key;
    bool went_left;
  };

  explicit owned_path(Tree t) noexcept : start_(t.get()), root_(std::move(t)) {}
  owned_path(const Tree& t, borrowed_t) noexcept : start_(t.get()) {}
  owned_path(const owned_path&) = delete;
  owned_path& operator=(const owned_path&) = delete;
  ~owned_path() {
    if (shells_ != 0) free_shells();
  }

  [[nodiscard]] const record* root() const noexcept { return start_; }
  // Takes over the tree walked, which the caller held (the same tree).
  void hold(Tree t) noexcept { root_ = std::move(t); }

  // The descent, top down: `at` is the root or the child of the last step
  // on the side that step took.
  void push(const record* at, bool went_left) { steps_.push({at, went_left}); }
  // The record the descent ended on (its parts are then wanted), or null.
  void stop(const record* bottom) noexcept { bottom_ = bottom; }

  // The tree as it was handed over, for an update that changes nothing.
  // Only before `take_apart`.
  [[nodiscard]] Tree give_back() noexcept { return std::move(root_); }

  // Counts the records at the top of the path that it alone holds; from
  // now on they are shells, whose child on the path is no longer theirs.
  // A handle on the first record below them holds the rest of the path
  // alive while it is rebuilt.
  void take_apart() noexcept {
    while (shells_ < steps_.size() && own::sole(steps_[shells_].at)) ++shells_;
    if (shells_ == 0) {
      below_ = std::move(root_);
      return;
    }
    own::forget(root_);
    const step last = steps_[shells_ - 1];
    below_ = own::adopt(last.went_left ? last.at->left : last.at->right);
  }

  // The parts of the record the descent stopped on (not null), taken
  // apart when the path alone holds it. After `take_apart`; once.
  [[nodiscard]] JOINERY_ALWAYS_INLINE node_parts<Tree> take_bottom() {
    if (below_.get() == bottom_) return detail::take_apart(std::move(below_));
    return {bottom_->left, key_of_shared<Tree>(bottom_), bottom_->right};
  }
  // The same without the key, for a caller that drops it.
  [[nodiscard]] std::pair<Tree, Tree> take_bottom_children() {
    if (below_.get() == bottom_) return detail::take_children(std::move(below_));
    return {bottom_->left, bottom_->right};
  }
  // The subtree where a descent that stopped on no record ended, whole: the
  // child of the deepest step on the side it took (the whole tree when no
  // step was made), moved out when the path alone holds that step and
  // copied otherwise. After `take_apart`; once.
  [[nodiscard]] Tree take_below() {
    if (shells_ == steps_.size()) return std::move(below_);
    const step s = steps_.top();
    return s.went_left ? s.at->left : s.at->right;
  }

  // The record the descent stopped on; until `take_bottom`.
  [[nodiscard]] const record* bottom() const noexcept { return bottom_; }

  // The records of the path, deepest first: those the path alone holds
  // given as shells, the others copied. A key that fails to copy leaves its
  // record to the path.
  [[nodiscard]] bool empty() const noexcept { return steps_.empty(); }
  // The record that `pop` takes next; until then.
  [[nodiscard]] const record* next() const noexcept { return steps_.top().at; }
  [[nodiscard]] JOINERY_ALWAYS_INLINE passed pop() {
    const step s = steps_.top();
    if (steps_.size() > shells_) {
      passed p{s.went_left ? s.at->right : s.at->left, key_of_shared<Tree>(s.at), s.went_left};
      (void)steps_.pop();
      return p;
    }
    const Tree& link = s.went_left ? s.at->right : s.at->left;
    if constexpr (keeps_shells<Tree>) {
      passed p{own::adopt(link), shell<Tree>(s.at), s.went_left};
      (void)steps_.pop();
      --shells_;
      return p;
    } else {
      passed p{{}, s.at->key, s.went_left};
      p.other = own::adopt(link);
      (void)steps_.pop();
      --shells_;
      own::dispose(s.at);
      return p;
    }
  }

 private:
  // Shells not yet rebuilt, when the rebuilding stopped on an exception:
  // their other children are released and their storage freed.
  [[gnu::noinline, gnu::cold]] void free_shells() noexcept {
    while (steps_.size() > shells_) (void)steps_.pop();
    for (; shells_ > 0; --shells_) {
      const step s = steps_.pop();
      const Tree other = own::adopt(s.went_left ? s.at->right : s.at->left);
      own::dispose(s.at);
    }
  }

  const record* start_;
  Tree root_;
  small_stack<step> steps_;
  std::size_t shells_ = 0;  // the steps at the bottom of the stack that are shells
  const record* bottom_ = nullptr;
  Tree below_;
};

// Down the right spine of the path's tree (not empty) to the record with
// no right subtree, which holds the greatest key; the records passed are
// kept for the way back up, and the path is ready to be taken apart.
template <class Tree>
void descend_to_greatest(owned_path<Tree>& spine) {
  const typename Tree::record* at = spine.root();
  while (at->right) {
    spine.push(at, false);
    at = at->right.get();
  }
  spine.stop(at);
  spine.take_apart();
}

}  // namespace joinery::detail
