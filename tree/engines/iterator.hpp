// The iterators of a tree: its keys in order, forwards and backwards.
//
// An iterator holds the path from the root to its record, each entry
// marked with the side it was reached by, so that a step up knows where it
// came from even in a tree made with `node` whose two children are one
// record. The entries live inline up to a depth that no balanced tree
// reaches, so that a step on a balanced tree never allocates; on a deeper
// one the path moves to the heap, doubling as it grows (a walk allocates a
// few times, never once per step), and no tree deepens the call stack.
//
// The iterator's type declares no category: C++20 reads it as a
// bidirectional iterator from its operations (<iterator>, which names the
// categories, is a large share of what a user of the set header would
// otherwise parse).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace joinery {
template <class Derived, class Tree, class Key, class Compare, class Element>
class ordered_container;
}  // namespace joinery

namespace joinery::detail {

// Records from the root down, each marked with whether it is its parent's
// right child.
template <class Record>
class record_path {
 public:
  record_path() noexcept = default;
  record_path(const record_path& other) { copy(other); }
  record_path& operator=(const record_path& other) {
    if (this != &other) {
      depth_ = 0;
      copy(other);
    }
    return *this;
  }
  ~record_path() {
    if (heap_ != nullptr) ::operator delete(heap_);
  }

  [[nodiscard]] bool empty() const noexcept { return depth_ == 0; }
  [[nodiscard]] const Record* top() const noexcept {
    return depth_ == 0 ? nullptr : reinterpret_cast<const Record*>(slots()[depth_ - 1] & ~std::uintptr_t{1});
  }
  // Whether the top record is its parent's right child.
  [[nodiscard]] bool top_is_right() const noexcept { return (slots()[depth_ - 1] & 1) != 0; }
  // The record at `depth` from the root (0 for the root), and whether it is
  // its parent's right child.
  [[nodiscard]] const Record* at(std::size_t depth) const noexcept {
    return reinterpret_cast<const Record*>(slots()[depth] & ~std::uintptr_t{1});
  }
  [[nodiscard]] bool is_right(std::size_t depth) const noexcept { return (slots()[depth] & 1) != 0; }

  void push(const Record* r, bool right) {
    if (depth_ == capacity_) grow();
    slots()[depth_++] = reinterpret_cast<std::uintptr_t>(r) | (right ? 1 : 0);
  }
  void pop() noexcept { --depth_; }
  void clear() noexcept { depth_ = 0; }
  // Keeps the first `depth` records.
  void cut(std::size_t depth) noexcept { depth_ = depth; }
  [[nodiscard]] std::size_t depth() const noexcept { return depth_; }

 private:
  // No balanced tree of at most 2^32 keys is this deep.
  static constexpr std::size_t inline_depth = 48;

  std::uintptr_t* slots() noexcept { return heap_ != nullptr ? heap_ : inline_; }
  const std::uintptr_t* slots() const noexcept { return heap_ != nullptr ? heap_ : inline_; }

  void copy(const record_path& other) {
    reserve(other.depth_);
    const std::uintptr_t* from = other.slots();
    std::uintptr_t* to = slots();
    for (std::size_t i = 0; i < other.depth_; ++i) to[i] = from[i];
    depth_ = other.depth_;
  }
  void reserve(std::size_t depth) {
    while (capacity_ < depth) grow();
  }
  void grow() {
    const std::size_t longer = 2 * capacity_ + inline_depth;
    auto* const fresh = static_cast<std::uintptr_t*>(::operator new(longer * sizeof(std::uintptr_t)));
    const std::uintptr_t* from = slots();
    for (std::size_t i = 0; i < depth_; ++i) fresh[i] = from[i];
    if (heap_ != nullptr) ::operator delete(heap_);
    heap_ = fresh;
    capacity_ = longer;
  }

  std::uintptr_t* heap_ = nullptr;
  std::size_t depth_ = 0;
  std::size_t capacity_ = inline_depth;
  std::uintptr_t inline_[inline_depth];
};

template <class Tree>
class tree_iterator {
  using record = typename Tree::record;

 public:
  using value_type = typename Tree::key_type;
  using difference_type = std::ptrdiff_t;
  using reference = const value_type&;
  using pointer = const value_type*;

  tree_iterator() noexcept = default;

  [[nodiscard]] reference operator*() const noexcept { return path_.top()->key; }
  [[nodiscard]] pointer operator->() const noexcept { return &path_.top()->key; }

  tree_iterator& operator++() {
    const record* at = path_.top();
    if (at->right) {
      path_.push(at->right.get(), true);
      descend_left();
      return *this;
    }
    // Up past every record whose right subtree is done; the parent of the
    // first left child is next.
    while (!path_.empty() && path_.top_is_right()) path_.pop();
    if (!path_.empty()) path_.pop();
    return *this;
  }
  tree_iterator operator++(int) {
    tree_iterator before = *this;
    ++*this;
    return before;
  }

  // From the end, to the greatest key.
  tree_iterator& operator--() {
    if (path_.empty()) {
      if (root_ != nullptr) {
        path_.push(root_, false);
        descend_right();
      }
      return *this;
    }
    const record* at = path_.top();
    if (at->left) {
      path_.push(at->left.get(), false);
      descend_right();
      return *this;
    }
    while (!path_.empty() && !path_.top_is_right() && path_.depth() > 1) path_.pop();
    if (path_.depth() > 1) {
      path_.pop();
    } else {
      // Before the first key: the path runs out, as at the end.
      path_.clear();
    }
    return *this;
  }
  tree_iterator operator--(int) {
    tree_iterator before = *this;
    --*this;
    return before;
  }

  [[nodiscard]] friend bool operator==(const tree_iterator& a, const tree_iterator& b) noexcept {
    return a.path_.top() == b.path_.top();
  }

 private:
  friend Tree;
  template <class>
  friend class reverse_tree_iterator;
  template <class Derived, class, class Key, class Compare, class Element>
  friend class joinery::ordered_container;
  template <class Iterator, class Record, class Stop>
  friend void descend_to_first(Iterator&, const Record*, Stop);

  explicit tree_iterator(const record* root) noexcept : root_(root) {}

  // How many keys come before this one (all of them at the end), read from
  // the sizes along the path: each record reached as a right child has its
  // parent and its parent's left subtree before it. O(depth).
  [[nodiscard]] std::size_t index() const noexcept {
    if (path_.empty()) return root_ != nullptr ? root_->size : 0;
    std::size_t before = path_.top()->left.size();
    for (std::size_t d = 1; d < path_.depth(); ++d) {
      if (path_.is_right(d)) before += path_.at(d - 1)->left.size() + 1;
    }
    return before;
  }

  void descend_left() {
    for (const record* at = path_.top(); at->left; at = at->left.get()) path_.push(at->left.get(), false);
  }
  void descend_right() {
    for (const record* at = path_.top(); at->right; at = at->right.get()) path_.push(at->right.get(), true);
  }

  const record* root_ = nullptr;
  record_path<record> path_;
};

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
    if (at_.path_.empty()) {
      if (at_.root_ != nullptr) {
        at_.path_.push(at_.root_, false);
        at_.descend_left();
      }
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
