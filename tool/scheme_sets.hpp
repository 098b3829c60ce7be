// The operations of a script on the sets of one balancing scheme, written
// once for every scheme: each sets_<scheme>.cpp compiles them for its own,
// and nothing else in the tool sees a tree type but the AVL shapes that
// scripts write.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

#include "pictures.hpp"
#include "sets.hpp"

namespace joinery::tool {

// A join that records its calls: run a generic operation (union_gen,
// add_gen, split, ...) with it and every join that the operation's
// recursion makes, those of its splits included, is kept with its inputs
// and its result, in the order made. It joins with the scheme's own join,
// so the operation's result is the one its instance gives.
template <class Tree>
class recording_join {
 public:
  using key_type = typename Tree::key_type;

  recording_join(std::vector<join_call<key_type>>& calls, const scheme_operations<key_type>& scheme) noexcept
      : calls_(&calls), scheme_(&scheme) {}

  // The inputs are kept as they were given, so the join copies the records
  // it rebuilds instead of taking apart those of the trees kept here.
  [[nodiscard]] Tree operator()(Tree left, key_type key, Tree right) const {
    Tree result = Tree::balance_type::join(left, key, right);
    calls_->push_back({{std::move(left), *scheme_}, std::move(key), {std::move(right), *scheme_}, {result, *scheme_}});
    return result;
  }

 private:
  std::vector<join_call<key_type>>* calls_;
  const scheme_operations<key_type>* scheme_;
};

template <class Key, class Balance>
class operations_under final : public scheme_operations<Key> {
 public:
  using tree_type = joinery::tree<Key, std::compare_three_way, pooled, Balance>;

  explicit operations_under(balance b) noexcept : scheme_(b) {}

  [[nodiscard]] balance scheme() const noexcept override { return scheme_; }

  [[nodiscard]] scheme_set<Key> of_keys(const std::vector<Key>& keys, progress& report) const override {
    tree_type t;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      report.step("inserting keys", i, keys.size());
      t = joinery::add(keys[i], std::move(t));
    }
    return held(std::move(t));
  }

  [[nodiscard]] scheme_set<Key> of_shape(const tree<Key>& shape) const override {
    if constexpr (std::is_same_v<tree_type, tree<Key>>) {
      return held(shape);
    } else {
      return held(same_shape(shape));
    }
  }

  [[nodiscard]] scheme_set<Key> add(scheme_set<Key> t, const Key& key, joins<Key> trace) const override {
    if (trace == nullptr) return held(joinery::add(key, std::move(t).template take<tree_type>()));
    return held(add_gen(recording(*trace), key, t.template as<tree_type>()));
  }

  [[nodiscard]] scheme_set<Key> remove(scheme_set<Key> t, const Key& key, joins<Key> trace) const override {
    if (trace == nullptr) return held(joinery::remove(key, std::move(t).template take<tree_type>()));
    return held(remove_gen(recording(*trace), key, t.template as<tree_type>()));
  }

  [[nodiscard]] scheme_set<Key> combine(operation op, const scheme_set<Key>& a, const scheme_set<Key>& b,
                                        joins<Key> trace) const override {
    const tree_type& x = a.template as<tree_type>();
    const tree_type& y = b.template as<tree_type>();
    if (trace == nullptr) {
      if (op == operation::union_) return held(union_(x, y));
      if (op == operation::inter) return held(inter(x, y));
      return held(diff(x, y));
    }
    const recording_join<tree_type> join = recording(*trace);
    if (op == operation::union_) return held(union_gen(join, x, y));
    if (op == operation::inter) return held(inter_gen(join, x, y));
    return held(diff_gen(join, x, y));
  }

  [[nodiscard]] std::pair<scheme_set<Key>, scheme_set<Key>> split(const scheme_set<Key>& t, const Key& key,
                                                                  joins<Key> trace) const override {
    const tree_type& x = t.template as<tree_type>();
    if (trace == nullptr) {
      auto [lesser, found, greater] = joinery::split(Balance::join, x, key);
      return {held(std::move(lesser)), held(std::move(greater))};
    }
    auto [lesser, found, greater] = joinery::split(recording(*trace), x, key);
    return {held(std::move(lesser)), held(std::move(greater))};
  }

  [[nodiscard]] std::pair<scheme_set<Key>, scheme_set<Key>> partition(
      const scheme_set<Key>& t, const std::function<bool(const Key&)>& test) const override {
    auto [pass, fail] = joinery::partition(test, t.template as<tree_type>());
    return {held(std::move(pass)), held(std::move(fail))};
  }

  [[nodiscard]] std::size_t size(const scheme_set<Key>& t) const override { return t.template as<tree_type>().size(); }

  [[nodiscard]] std::ptrdiff_t height(const scheme_set<Key>& t) const override {
    const tree_type& x = t.template as<tree_type>();
    if constexpr (requires { joinery::height(x); }) {
      return joinery::height(x);
    } else {
      return measured_height(x);
    }
  }

  void draw(pictures::byte_sink& sink, const drawing::style& s, const scheme_set<Key>& t) const override {
    draw_set(sink, s, t.template as<tree_type>());
  }

  void draw_versions(pictures::byte_sink& sink, const drawing::style& s, const scheme_set<Key>& before,
                     const scheme_set<Key>& after) const override {
    draw_step(sink, s, before.template as<tree_type>(), after.template as<tree_type>());
  }

  void draw_opened(pictures::byte_sink& sink, const drawing::style& s, const scheme_set<Key>& before,
                   const scheme_set<Key>& after, std::span<const void* const> opened) const override {
    draw_step_opened(sink, s, tree_or_empty(before), after.template as<tree_type>(), opened);
  }

  [[nodiscard]] placed_picture placed(const drawing::style& s, const scheme_set<Key>& before,
                                      const scheme_set<Key>& after,
                                      std::span<const void* const> opened) const override {
    return place_step(s, tree_or_empty(before), after.template as<tree_type>(), opened);
  }

 private:
  [[nodiscard]] scheme_set<Key> held(tree_type t) const { return {std::move(t), *this}; }
  // The tree of `t`, or the empty tree for no set at all.
  [[nodiscard]] static tree_type tree_or_empty(const scheme_set<Key>& t) {
    return t.has_scheme() ? t.template as<tree_type>() : tree_type();
  }
  [[nodiscard]] recording_join<tree_type> recording(std::vector<join_call<Key>>& calls) const { return {calls, *this}; }

  // The tree of `shape`'s shape, each record made with node once its two
  // subtrees are, with a stack of its own: a shape may be a long chain.
  [[nodiscard]] static tree_type same_shape(const tree<Key>& shape) {
    struct visit {
      const tree<Key>* at;
      bool children_made;
    };
    std::vector<visit> pending{{&shape, false}};
    std::vector<tree_type> made;
    while (!pending.empty()) {
      const visit v = pending.back();
      pending.pop_back();
      if (!*v.at) {
        made.emplace_back();
      } else if (!v.children_made) {
        pending.push_back({v.at, true});
        pending.push_back({&(*v.at)->right, false});
        pending.push_back({&(*v.at)->left, false});
      } else {
        tree_type right = std::move(made.back());
        made.pop_back();
        tree_type left = std::move(made.back());
        made.pop_back();
        made.push_back(node(std::move(left), (*v.at)->key, std::move(right)));
      }
    }
    return std::move(made.back());
  }

  balance scheme_;
};

}  // namespace joinery::tool
