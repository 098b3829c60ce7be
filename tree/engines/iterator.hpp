// The iterators of a tree: its keys in order, forwards and backwards.
//
// An iterator holds the record it stands on and the path of records above
// it from the root, each marked with the side the path left it by, so that
// a step up knows where it came from even in a tree made with `node` whose
// two children are one record. The path lives inside the iterator up to a
// depth that no balanced tree reaches, else on the heap. Where the scheme
// bounds a tree's height by its root's data (AVL's height; scheme.hpp's
// height_bound), the bound is read before a walk begins: the path's room is
// chosen once, when the first walk from the root starts, all of it at once,
// and a step then neither tests for room nor asks where the path lives.
// Under the other schemes, whose records bound no height of a tree made
// out of balance with `node`, a step that lengthens the path tests for
// room, and the path doubles when it has none; either way no tree deepens
// the call stack.
//
// The iterator's type declares no category: C++20 reads it as a
// bidirectional iterator from its operations (<iterator>, which names the
// categories, is a large share of what a user of the set header would
// otherwise parse).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "../detail/prefetch.hpp"
#include "../detail/select.hpp"
#include "../detail/steer.hpp"
#include "../scheme.hpp"

namespace joinery {
template <class Derived, class Tree, class Key, class Compare, class Element>
class ordered_container;
}  // namespace joinery

namespace joinery::detail {

// The records above an iterator's own, from the root down, each with a mark
// in its lowest bit: 1 where the path leaves it to the right. Below the
// first entry lies a null entry marked left, where a walk forwards off the
// greatest key stops without a test for the bottom.
template <class Record, class Balance>
class record_path {
 public:
  // Whether the root's data bounds every path, so that a walk's room is
  // taken before it begins.
  static constexpr bool bounded = bounds_height<Balance>;

  record_path() noexcept : base_(inline_), top_(inline_ + 1), end_(inline_ + 1 + inline_depth) { inline_[0] = 0; }
  record_path(const record_path& other) : record_path() { copy(other); }
  // A path on the heap changes hands; one inside is copied, which needs no
  // room beyond its own.
  record_path(record_path&& other) noexcept : record_path() { take(other); }
  record_path& operator=(const record_path& other) {
    if (this != &other) copy(other);
    return *this;
  }
  record_path& operator=(record_path&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }
  ~record_path() {
    if (base_ != inline_) ::operator delete(base_);
  }

  // Empties the path for a walk from `root`; where the scheme bounds
  // heights, takes room for any path of its tree, once.
  void start(const Record* root) {
    if constexpr (bounded) {
      const std::size_t height = Balance::height_bound(*root);
      if (height > capacity()) grow(height);
    }
    top_ = base_ + 1;
  }
  void push(const Record* r, bool right) {
    if constexpr (!bounded) {
      if (top_ == end_) [[unlikely]]
        grow(2 * capacity());
    }
    *top_++ = reinterpret_cast<std::uintptr_t>(r) | static_cast<std::uintptr_t>(right);
  }
  // Pops the entries that the path leaves to the right, then the one it
  // leaves to the left, and returns that one's record: the next in order,
  // or null past the bottom entry.
  [[nodiscard]] const Record* pop_to_left_turn() noexcept {
    std::uintptr_t entry;
    do {
      entry = *--top_;
    } while ((entry & 1) != 0);
    return reinterpret_cast<const Record*>(entry);
  }
  // The mirror: the record that the path leaves to the right, above a run
  // of entries left to the left, or null when there is none.
  [[nodiscard]] const Record* pop_to_right_turn() noexcept {
    while (top_ != base_ + 1) {
      const std::uintptr_t entry = *--top_;
      if ((entry & 1) != 0) return reinterpret_cast<const Record*>(entry - 1);
    }
    return nullptr;
  }

  // How many keys come before the record whose path this is, its own left
  // subtree aside: each record that the path leaves to the right has itself
  // and its left subtree before it. O(depth).
  [[nodiscard]] std::size_t before() const noexcept {
    std::size_t keys = 0;
    for (const std::uintptr_t* entry = base_ + 1; entry < top_; ++entry) {
      if ((*entry & 1) != 0) keys += reinterpret_cast<const Record*>(*entry - 1)->left.size() + 1;
    }
    return keys;
  }

  // The free slot above the path, for a descent that writes its steps
  // itself, and the place where such a descent leaves the path's end.
  [[nodiscard]] std::uintptr_t* end() noexcept { return top_; }
  void set_end(std::uintptr_t* top) noexcept { top_ = top; }
  // Room for the step at `step`, for such a descent under a scheme that
  // bounds no height: the path doubles when `step` is past its room, and `step`
  // and `kept`, places in it, follow it.
  void room_at(std::uintptr_t*& step, std::uintptr_t*& kept) {
    if constexpr (!bounded) {
      if (step == end_) [[unlikely]] {
        const auto at = step - base_;
        const auto held = kept - base_;
        top_ = step;
        grow(2 * capacity());
        step = base_ + at;
        kept = base_ + held;
      }
    }
  }

 private:
  // No balanced tree of at most 2^32 keys is this high.
  static constexpr std::size_t inline_depth = 48;

  [[nodiscard]] std::size_t capacity() const noexcept { return static_cast<std::size_t>(end_ - base_) - 1; }

  void copy(const record_path& other) {
    if (other.capacity() > capacity()) grow(other.capacity());
    const auto depth = static_cast<std::size_t>(other.top_ - other.base_);
    for (std::size_t i = 1; i < depth; ++i) base_[i] = other.base_[i];
    top_ = base_ + depth;
  }
  void take(record_path& other) noexcept {
    if (other.base_ == other.inline_) {
      if (base_ != inline_) {
        ::operator delete(base_);
        base_ = inline_;
        end_ = inline_ + 1 + inline_depth;
      }
      const auto depth = static_cast<std::size_t>(other.top_ - other.base_);
      for (std::size_t i = 1; i < depth; ++i) base_[i] = other.base_[i];
      top_ = base_ + depth;
      return;
    }
    if (base_ != inline_) ::operator delete(base_);
    base_ = other.base_;
    top_ = other.top_;
    end_ = other.end_;
    other.base_ = other.inline_;
    other.top_ = other.inline_ + 1;
    other.end_ = other.inline_ + 1 + inline_depth;
  }
  // Room for `entries` entries above the bottom one; the path is kept.
  void grow(std::size_t entries) {
    auto* const fresh = static_cast<std::uintptr_t*>(::operator new((entries + 1) * sizeof(std::uintptr_t)));
    const auto depth = static_cast<std::size_t>(top_ - base_);
    fresh[0] = 0;
    for (std::size_t i = 1; i < depth; ++i) fresh[i] = base_[i];
    if (base_ != inline_) ::operator delete(base_);
    base_ = fresh;
    top_ = fresh + depth;
    end_ = fresh + entries + 1;
  }

  std::uintptr_t* base_;
  std::uintptr_t* top_;
  std::uintptr_t* end_;  // past the room
  std::uintptr_t inline_[inline_depth + 1];
};

template <class Tree>
class tree_iterator {
  using record = typename Tree::record;
  using path = record_path<record, typename Tree::balance_type>;

 public:
  using value_type = typename Tree::key_type;
  using difference_type = std::ptrdiff_t;
  using reference = const value_type&;
  using pointer = const value_type*;

  tree_iterator() noexcept = default;

  [[nodiscard]] reference operator*() const noexcept { return at_->key; }
  [[nodiscard]] pointer operator->() const noexcept { return &at_->key; }

  tree_iterator& operator++() noexcept(path::bounded) {
    if (const record* right = at_->right.get()) {
      path_.push(at_, true);
      at_ = least_below(right);
    } else {
      // Up past every record whose right subtree is done; the first left
      // the path turned from is next (null past the greatest key).
      at_ = path_.pop_to_left_turn();
    }
    return *this;
  }
  tree_iterator operator++(int) {
    tree_iterator before = *this;
    ++*this;
    return before;
  }

  // From the end, to the greatest key.
  tree_iterator& operator--() {
    if (at_ == nullptr) {
      if (root_ != nullptr) {
        path_.start(root_);
        at_ = greatest_below(root_);
      }
      return *this;
    }
    if (const record* left = at_->left.get()) {
      path_.push(at_, false);
      at_ = greatest_below(left);
    } else {
      // Before the first key the path runs out, as at the end.
      at_ = path_.pop_to_right_turn();
    }
    return *this;
  }
  tree_iterator operator--(int) {
    tree_iterator before = *this;
    --*this;
    return before;
  }

  [[nodiscard]] friend bool operator==(const tree_iterator& a, const tree_iterator& b) noexcept {
    return a.at_ == b.at_;
  }

 private:
  friend Tree;
  template <class Derived, class, class Key, class Compare, class Element>
  friend class joinery::ordered_container;
  template <class>
  friend class reverse_tree_iterator;
  template <class Iterator, class Compare, bool OrEqual, class Record, class Probe>
  friend Iterator first_from(const Record* root, const Probe& key);
  template <class Iterator, class Record, class Stop>
  friend void descend_to_first(Iterator& at, const Record* root, Stop stop);

  explicit tree_iterator(const record* root) noexcept : root_(root) {}

  // How many keys come before this one (all of them at the end), read from
  // the sizes along the path. O(depth).
  [[nodiscard]] std::size_t index() const noexcept {
    if (at_ == nullptr) return root_ != nullptr ? root_->size : 0;
    return at_->left.size() + path_.before();
  }

  // The iterator on the least key of the tree (the end when it is empty).
  [[nodiscard]] static tree_iterator least_of(const record* root) {
    tree_iterator at(root);
    if (root != nullptr) {
      at.path_.start(root);
      at.at_ = at.least_below(root);
    }
    return at;
  }

  // Down the left spine from `r`, onto the path; the record at its foot.
  const record* least_below(const record* r) noexcept(path::bounded) {
    for (const record* left = r->left.get(); left != nullptr; left = r->left.get()) {
      path_.push(r, false);
      r = left;
    }
    return r;
  }
  const record* greatest_below(const record* r) noexcept(path::bounded) {
    for (const record* right = r->right.get(); right != nullptr; right = r->right.get()) {
      path_.push(r, true);
      r = right;
    }
    return r;
  }

  const record* at_ = nullptr;  // null at the end
  const record* root_ = nullptr;
  path path_;
};

// The iterator on the first key above `key` (with `OrEqual`), or not below
// it, the end when there is none. The descent is the search of a lower
// bound: no test stops it early, and the next record is chosen by a
// conditional move, since a branch on the comparison would be mispredicted
// at every other level. Each step is written into the path as it is taken,
// and the only other thing kept is the place of the last step that went
// left: the record sought is that step's, and the path ends below it. The
// bottom entry, null, stands for the end when no step went left.
template <class Iterator, class Compare, bool OrEqual, class Record, class Probe>
[[nodiscard]] Iterator first_from(const Record* root, const Probe& key) {
  Iterator it(root);
  if (root == nullptr) return it;
  it.path_.start(root);
  std::uintptr_t* step = it.path_.end();
  std::uintptr_t* settled = step - 1;
  for (const Record* r = root; r != nullptr; ++step) {
    it.path_.room_at(step, settled);
    prefetch_record(r->left.get());
    prefetch_record(r->right.get());
    const descent_step<Record> taken = steer<Compare, OrEqual, true>(key, r, settled, step);
    *step = taken.mark;
    r = taken.next;
  }
  it.path_.set_end(settled);
  it.at_ = reinterpret_cast<const Record*>(*settled);
  return it;
}

// `at` set on the first record for which `stop(record)` holds, in a tree
// in which it holds from some record on (the end when it holds of none):
// the last record passed where the descent went left. `stop` is asked once
// per record passed, from the root down, and may keep what it has seen (a
// running sum), so the descent branches on it. The path is written as in
// first_from.
template <class Iterator, class Record, class Stop>
void descend_to_first(Iterator& at, const Record* root, Stop stop) {
  at = Iterator(root);
  if (root == nullptr) return;
  at.path_.start(root);
  std::uintptr_t* step = at.path_.end();
  std::uintptr_t* settled = step - 1;
  for (const Record* r = root; r != nullptr; ++step) {
    at.path_.room_at(step, settled);
    const bool right = !stop(*r);
    *step = reinterpret_cast<std::uintptr_t>(r) | static_cast<std::uintptr_t>(right);
    if (!right) settled = step;
    r = right ? r->right.get() : r->left.get();
  }
  at.path_.set_end(settled);
  at.at_ = reinterpret_cast<const Record*>(*settled);
}

// The same keys from the greatest down. It stands on a key, as the forward
// iterator does: rbegin() is the greatest key and rend() is past the least.
template <class Tree>
class reverse_tree_iterator {
 public:
  using value_type = typename Tree::key_type;
  using difference_type = std::ptrdiff_t;
  using reference = const value_type&;
  using pointer = const value_type*;

  reverse_tree_iterator() noexcept = default;
  explicit reverse_tree_iterator(tree_iterator<Tree> at) noexcept : at_(static_cast<tree_iterator<Tree>&&>(at)) {}

  [[nodiscard]] reference operator*() const noexcept { return *at_; }
  [[nodiscard]] pointer operator->() const noexcept { return at_.operator->(); }

  reverse_tree_iterator& operator++() {
    --at_;
    return *this;
  }
  reverse_tree_iterator operator++(int) {
    reverse_tree_iterator before = *this;
    --at_;
    return before;
  }
  // From rend(), to the least key.
  reverse_tree_iterator& operator--() {
    if (at_.at_ == nullptr) {
      at_ = tree_iterator<Tree>::least_of(at_.root_);
    } else {
      ++at_;
    }
    return *this;
  }
  reverse_tree_iterator operator--(int) {
    reverse_tree_iterator before = *this;
    --*this;
    return before;
  }

  // The forward iterator on the same key (end() for rend()).
  [[nodiscard]] const tree_iterator<Tree>& position() const noexcept { return at_; }

  [[nodiscard]] friend bool operator==(const reverse_tree_iterator& a, const reverse_tree_iterator& b) noexcept {
    return a.at_ == b.at_;
  }

 private:
  tree_iterator<Tree> at_;
};

// The keys in [lo, hi) of a tree, as a range of its iterators; `size` is
// counted from the ranks of the two bounds. A range of a tree that was
// about to die (a temporary's) holds that tree, so that its records live as
// long as the range; one of a tree that lives on holds nothing.
template <class Tree>
class key_range {
 public:
  key_range(tree_iterator<Tree> first, tree_iterator<Tree> last, std::size_t size, Tree held = Tree{}) noexcept
      : first_(static_cast<tree_iterator<Tree>&&>(first)),
        last_(static_cast<tree_iterator<Tree>&&>(last)),
        size_(size),
        held_(static_cast<Tree&&>(held)) {}

  [[nodiscard]] tree_iterator<Tree> begin() const { return first_; }
  [[nodiscard]] tree_iterator<Tree> end() const { return last_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

 private:
  tree_iterator<Tree> first_;
  tree_iterator<Tree> last_;
  std::size_t size_;
  Tree held_;
};

}  // namespace joinery::detail
