// The sets a script makes, under whichever balancing scheme the run uses.
// A `scheme_set` holds a tree of one scheme by value, as a handle on its
// root record, beside the operations of that scheme (`scheme_operations`),
// which alone know its type: the interpreter, the page and a program that
// keeps its pictures in memory work on sets of every scheme without being
// compiled once for each. Each scheme's operations are compiled once, for
// both kinds of keys, in a file of their own (sets_<scheme>.cpp).
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

#include "balance.hpp"
#include "pictures.hpp"
#include "progress.hpp"
#include "script.hpp"

namespace joinery::tool {

template <class Key>
class scheme_operations;

template <class Key>
class scheme_set {
 public:
  // No set at all: empty, and of no scheme.
  scheme_set() = default;
  // `tree`, a tree of the scheme of `operations`.
  template <class Tree>
  scheme_set(Tree tree, const scheme_operations<Key>& operations) : tree_(std::move(tree)), operations_(&operations) {}

  // The operations of its scheme; not to be asked of no set at all.
  [[nodiscard]] const scheme_operations<Key>& operations() const noexcept { return *operations_; }
  [[nodiscard]] bool has_scheme() const noexcept { return operations_ != nullptr; }

  [[nodiscard]] std::size_t size() const { return operations_ == nullptr ? 0 : operations_->size(*this); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  explicit operator bool() const { return !empty(); }
  // Nodes on its longest downward path.
  [[nodiscard]] std::ptrdiff_t height() const { return operations_ == nullptr ? 0 : operations_->height(*this); }

  // Its picture in the style `s`.
  void draw(pictures::byte_sink& sink, const drawing::style& s) const { operations_->draw(sink, s, *this); }
  // Its picture beside `before`, the version it came from, the records
  // they share marked; alone when `before` is empty.
  void draw_after(pictures::byte_sink& sink, const drawing::style& s, const scheme_set& before) const {
    if (before.empty()) {
      draw(sink, s);
    } else {
      operations_->draw_versions(sink, s, before, *this);
    }
  }

  // The tree, for the operations of its scheme, which know its type.
  template <class Tree>
  [[nodiscard]] const Tree& as() const {
    return *std::any_cast<Tree>(&tree_);
  }
  // The same, handed over, so that records that only it held are reused.
  template <class Tree>
  [[nodiscard]] Tree take() && {
    return std::move(*std::any_cast<Tree>(&tree_));
  }

 private:
  // A tree is one pointer that copies and moves without throwing, so it is
  // held in the std::any itself, and copying a set allocates nothing.
  std::any tree_;
  const scheme_operations<Key>* operations_ = nullptr;
};

// One join that a traced operation made: its inputs and its result.
template <class Key>
struct join_call {
  scheme_set<Key> left;
  Key key;
  scheme_set<Key> right;
  scheme_set<Key> result;
};

// The joins of a traced operation, in the order made; none when untraced.
template <class Key>
using joins = std::vector<join_call<Key>>*;

// What a script does to sets, under one scheme. Every set given is of this
// scheme; every operation returns sets of it. With `trace` set, the
// generic form of the operation runs over a join that records each call,
// its splits' included, with its inputs and what the scheme's join gave.
template <class Key>
class scheme_operations {
 public:
  virtual ~scheme_operations() = default;

  [[nodiscard]] virtual balance scheme() const noexcept = 0;
  [[nodiscard]] scheme_set<Key> empty() const { return of_shape({}); }

  // The keys inserted in order with add, reporting progress.
  [[nodiscard]] virtual scheme_set<Key> of_keys(const std::vector<Key>& keys, progress& report) const = 0;
  // A tree of the very shape of `shape`, made with node.
  [[nodiscard]] virtual scheme_set<Key> of_shape(const tree<Key>& shape) const = 0;
  // `t`, handed over, with `key` added or removed.
  [[nodiscard]] virtual scheme_set<Key> add(scheme_set<Key> t, const Key& key, joins<Key> trace) const = 0;
  [[nodiscard]] virtual scheme_set<Key> remove(scheme_set<Key> t, const Key& key, joins<Key> trace) const = 0;
  // union, inter or diff of `a` and `b`.
  [[nodiscard]] virtual scheme_set<Key> combine(operation op, const scheme_set<Key>& a, const scheme_set<Key>& b,
                                                joins<Key> trace) const = 0;
  // The keys of `t` below `key`, and those above it.
  [[nodiscard]] virtual std::pair<scheme_set<Key>, scheme_set<Key>> split(const scheme_set<Key>& t, const Key& key,
                                                                          joins<Key> trace) const = 0;
  // The keys of `t` that pass `test`, and those that fail it.
  [[nodiscard]] virtual std::pair<scheme_set<Key>, scheme_set<Key>> partition(
      const scheme_set<Key>& t, const std::function<bool(const Key&)>& test) const = 0;

  [[nodiscard]] virtual std::size_t size(const scheme_set<Key>& t) const = 0;
  [[nodiscard]] virtual std::ptrdiff_t height(const scheme_set<Key>& t) const = 0;

  // The picture of `t` in the style `s`, each node labelled with its key.
  virtual void draw(pictures::byte_sink& sink, const drawing::style& s, const scheme_set<Key>& t) const = 0;
  // `after` beside `before`, the records they share marked.
  virtual void draw_versions(pictures::byte_sink& sink, const drawing::style& s, const scheme_set<Key>& before,
                             const scheme_set<Key>& after) const = 0;
  // For a page that opens folded marks: `after` beside `before` (alone
  // when that is empty) with the marks of the records among `opened`
  // (sorted) opened, and where that picture puts each node.
  virtual void draw_opened(pictures::byte_sink& sink, const drawing::style& s, const scheme_set<Key>& before,
                           const scheme_set<Key>& after, std::span<const void* const> opened) const = 0;
  [[nodiscard]] virtual placed_picture placed(const drawing::style& s, const scheme_set<Key>& before,
                                              const scheme_set<Key>& after,
                                              std::span<const void* const> opened) const = 0;
};

// The operations of each scheme.
template <class Key>
[[nodiscard]] const scheme_operations<Key>& operations_of(balance b);

template <class Key>
[[nodiscard]] const scheme_operations<Key>& avl_operations();
template <class Key>
[[nodiscard]] const scheme_operations<Key>& weight_balanced_operations();
template <class Key>
[[nodiscard]] const scheme_operations<Key>& red_black_operations();
template <class Key>
[[nodiscard]] const scheme_operations<Key>& treap_operations();

extern template const scheme_operations<std::int64_t>& operations_of(balance);
extern template const scheme_operations<std::string>& operations_of(balance);

}  // namespace joinery::tool
