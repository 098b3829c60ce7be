// The frame of a model test against a standard container: several versions
// stay alive at once, each beside its model (std::set, std::map), so that
// random operations land on containers that share records; every result
// is checked against its model before it takes the place of a random
// version, and every version is checked unchanged at the end.
//
// A checker derives from model_checker<Self, Version> and supplies
// random_version(), expect_matches(const Version&) and one_step(); the
// look-ups, iterators and positions that sets and maps share are checked
// here, once, on any container and its model.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace joinery::testing {

template <class Self, class Version>
class model_checker {
 public:
  explicit model_checker(unsigned seed) : random_(seed) {}

  void run(int steps) {
    for (int i = 0; i < 4; ++i) versions_.push_back(self().random_version());
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) self().one_step();
    for (const Version& v : versions_) self().expect_matches(v);
  }

 protected:
  // A key of the range the versions draw from.
  int key() { return uniform(0, range_); }
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::size_t uniform_size(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random_);
  }
  // Any of the versions alive.
  const Version& any_version() { return versions_[uniform_size(0, versions_.size() - 1)]; }

  // A result, checked, in the place of a random version.
  void keep(Version v) {
    self().expect_matches(v);
    versions_[uniform_size(0, versions_.size() - 1)] = std::move(v);
  }

  // The model's elements as the container's.
  template <class Container, class Iterator>
  static std::vector<typename Container::value_type> as_elements(Iterator first, Iterator last) {
    return std::vector<typename Container::value_type>(first, last);
  }

  // The iterators, forwards and backwards, against the model's.
  template <class Container, class Model>
  static void walk(const Container& c, const Model& model) {
    using element = typename Container::value_type;
    ASSERT_EQ(c.size(), model.size());
    ASSERT_EQ(c.empty(), model.empty());
    std::vector<element> up;
    for (const auto& e : c) up.push_back(e);
    EXPECT_EQ(up, as_elements<Container>(model.begin(), model.end()));
    EXPECT_EQ(std::vector<element>(c.rbegin(), c.rend()), as_elements<Container>(model.rbegin(), model.rend()));
    // Backwards from the end by decrements.
    std::vector<element> down;
    for (auto it = c.end(); it != c.begin();) down.push_back(*--it);
    EXPECT_EQ(down, as_elements<Container>(model.rbegin(), model.rend()));
    if (!model.empty()) {
      EXPECT_EQ(c.min(), element(*model.begin()));
      EXPECT_EQ(c.max(), element(*model.rbegin()));
    }
  }

  // An iterator from a container's look-ups against the model's: the same
  // element, or both at the end; and the same neighbours either way.
  template <class Container, class Model>
  static void same_place(const Container& c, typename Container::iterator it, const Model& model,
                         typename Model::const_iterator at) {
    using element = typename Container::value_type;
    ASSERT_EQ(it == c.end(), at == model.end());
    if (at != model.end()) {
      EXPECT_EQ(*it, element(*at));
      if (std::next(at) != model.end()) {
        EXPECT_EQ(*std::next(it), element(*std::next(at)));
      }
    }
    if (at != model.begin()) {
      EXPECT_EQ(*std::prev(it), element(*std::prev(at)));
    }
  }

  // The look-ups by key, and the range from `k` to a key near it.
  template <class Container, class Model>
  void look_ups(const Container& c, const Model& model, int k) {
    same_place(c, c.find(k), model, model.find(k));
    same_place(c, c.lower_bound(k), model, model.lower_bound(k));
    same_place(c, c.upper_bound(k), model, model.upper_bound(k));
    const auto [first, last] = c.equal_range(k);
    EXPECT_EQ(std::distance(first, last), static_cast<std::ptrdiff_t>(model.count(k)));
    EXPECT_EQ(c.contains(k), model.count(k) != 0);
    EXPECT_EQ(c.count(k), model.count(k));
    const int high = k + uniform(-5, 40);
    const auto from = model.lower_bound(k);
    const auto to = high > k ? model.lower_bound(high) : from;
    const auto within = as_elements<Container>(from, to);
    EXPECT_EQ(c.count_range(k, high), within.size());
    const auto view = c.range(k, high);
    EXPECT_EQ(view.size(), within.size());
    EXPECT_EQ(as_elements<Container>(view.begin(), view.end()), within);
  }

  // The look-ups by position: a key's rank, and the element at a random
  // position up to one past the end, which must fail. Returns the position,
  // for the caller's checks of split_at, take and drop there.
  template <class Container, class Model>
  std::size_t positions(const Container& c, const Model& model) {
    using element = typename Container::value_type;
    const std::size_t n = model.size();
    const int k = key();
    EXPECT_EQ(c.rank(k), static_cast<std::size_t>(std::distance(model.begin(), model.lower_bound(k))));
    const std::size_t i = uniform_size(0, n + 1);
    if (i < n) {
      EXPECT_EQ(c.nth(i), element(*std::next(model.begin(), static_cast<std::ptrdiff_t>(i))));
    } else {
      EXPECT_THROW((void)c.nth(i), std::out_of_range);
    }
    return i;
  }

  std::mt19937 random_;
  std::vector<Version> versions_;
  int range_ = 200;

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace joinery::testing
