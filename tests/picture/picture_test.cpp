#include "picture/picture.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "picture/detail/pool.hpp"
#include "picture/svg.hpp"

namespace joinery::pictures::picture_test {
namespace {

const color black{0.0, 0.0, 0.0, 1.0};

TEST(PictureModel, EachVariantKeepsItsParts) {
  const picture paint = solid(black);
  const path shape = path_circle(empty_path, {1, 2}, 3);
  const font face("serif", font_slant::italic, font_weight::bold, 2.5);

  const picture cut = cut_path(fill_rule::evenodd, shape, paint);
  ASSERT_EQ(cut.kind(), picture_kind::cut_path);
  const auto* c = cut.get_if<cut_path_node>();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->cut().is_outline());
  EXPECT_EQ(c->cut().rule(), fill_rule::evenodd);
  EXPECT_TRUE(c->shape() == shape);
  EXPECT_TRUE(c->paint().same(paint));
  EXPECT_EQ(cut.get_if<blend_node>(), nullptr);

  const picture text = cut_text(face, "hello", paint);
  const auto* t = text.get_if<cut_text_node>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->cut().rule(), fill_rule::nonzero);  // the default area of a text cut
  EXPECT_EQ(t->face().family(), "serif");
  EXPECT_EQ(t->face().slant(), font_slant::italic);
  EXPECT_EQ(t->face().weight(), font_weight::bold);
  EXPECT_EQ(t->face().size(), 2.5);
  EXPECT_EQ(t->text(), "hello");

  const picture stack = blend(text, cut);
  const auto* b = stack.get_if<blend_node>();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->top().same(text));
  EXPECT_TRUE(b->bottom().same(cut));

  const picture shifted = moved({-1.125, -0.9375}, stack);
  const auto* m = shifted.get_if<moved_node>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->by(), (vector{-1.125, -0.9375}));
  EXPECT_TRUE(m->inner().same(stack));

  EXPECT_EQ(paint.get_if<solid_node>()->paint(), black);
}

TEST(PictureModel, OutlineAreasKeepEveryMember) {
  const outline o{.width = 2,
                  .cap = line_cap::square,
                  .join = line_join::bevel,
                  .miter_angle = 0.5,
                  .dashes = dash_pattern{.offset = 1, .lengths = {2, 3}}};
  const area a = o;
  ASSERT_TRUE(a.is_outline());
  EXPECT_EQ(*a.stroke(), o);
  const area copy = a;
  EXPECT_EQ(copy.stroke(), a.stroke()) << "copies of an area share its outline";
}

TEST(PictureModel, CopiesShareTheNode) {
  const picture a = solid(black);
  const picture b = a;
  EXPECT_TRUE(a.same(b));
  EXPECT_FALSE(a.same(solid(black))) << "equal values built apart are different nodes";
  picture c = blend(a, b);
  picture d = std::move(c);
  EXPECT_EQ(d.kind(), picture_kind::blend);
  c = d;
  EXPECT_TRUE(c.same(d));
}

// One shared picture under many parents survives the parents, and the
// parents' release leaves it intact.
TEST(PictureModel, SharedPartsOutliveTheirParents) {
  const picture leaf = cut_path(fill_rule::nonzero, path_circle(empty_path, {0, 0}, 1), solid(black));
  {
    std::vector<picture> parents;
    for (int i = 0; i < 100; ++i) parents.push_back(blend(leaf, moved({1.0 * i, 0}, leaf)));
    picture all = parents.front();
    for (const picture& p : parents) all = blend(p, all);
  }
  const auto* c = leaf.get_if<cut_path_node>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->shape().size(), 4u);
  EXPECT_EQ(c->paint().kind(), picture_kind::solid);
}

// Each of these is a million levels deep; a recursive release would overflow
// the stack long before the end.
TEST(PictureModel, DeepNestsAreReleasedWithoutRecursion) {
  constexpr int depth = 1'000'000;
  const picture ink = solid(black);
  {
    picture nest = ink;  // nested on the bottom side, as a drawing nests
    for (int i = 0; i < depth; ++i) nest = blend(ink, std::move(nest));
  }
  {
    picture nest = ink;  // nested on the top side, with fresh leaves below
    for (int i = 0; i < depth; ++i) nest = blend(std::move(nest), solid(black));
  }
  {
    picture chain = ink;
    for (int i = 0; i < depth; ++i) chain = moved({1, 1}, std::move(chain));
  }
  {
    picture chain = ink;  // every kind of node along one chain
    for (int i = 0; i < depth; ++i) {
      chain = cut_path(fill_rule::nonzero, empty_path, moved({0, 1}, std::move(chain)));
    }
  }
  EXPECT_EQ(ink.kind(), picture_kind::solid);
}

TEST(PictureModel, ADeepNestReleasedWhileSharedStaysWhole) {
  constexpr int depth = 1'000'000;
  picture nest = solid(black);
  for (int i = 0; i < depth; ++i) nest = blend(solid(black), std::move(nest));
  picture keeper = nest;
  nest = solid(black);
  int counted = 0;
  for (const picture* p = &keeper; p->kind() == picture_kind::blend; p = &p->get_if<blend_node>()->bottom()) {
    ++counted;
  }
  EXPECT_EQ(counted, depth);
}

// Counts are plain while one thread runs and atomic once there are more, and
// node blocks are kept per thread. Pictures made before the threads start are
// copied and dropped by all of them at once, and each thread hands pictures
// it made to the next, which drops them, so that blocks go back to a thread
// other than their maker's. Every picture must come out whole: the shared one
// writes the same document as before, and the handed-over ones are intact
// where they are dropped.
TEST(PictureModel, PicturesSharedBetweenThreadsStayWhole) {
  const picture leaf = cut_path(fill_rule::nonzero, path_circle(empty_path, {0, 0}, 1), solid(black));
  picture shared = leaf;
  for (int i = 0; i < 50; ++i) shared = blend(moved({1.0 * i, 0}, leaf), shared);
  const size size_mm{90, 90};
  const box view{{-15, -15}, {80, 30}};
  const std::string before = svg_document(size_mm, view, shared);

  constexpr std::size_t workers = 4;
  constexpr int rounds = 20000;
  std::vector<std::vector<picture>> handed(workers);
  std::vector<int> whole(workers, 0);
  {
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        std::vector<picture>& mine = handed[w];
        for (int i = 0; i < rounds; ++i) {
          mine.push_back(shared);  // the same count, raised by every thread at once
          mine.push_back(blend(moved({1.0 * i, 2}, shared), solid(black)));
        }
      });
    }
    for (std::thread& t : threads) t.join();
  }
  {
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        std::vector<picture> theirs = std::move(handed[(w + 1) % workers]);
        for (const picture& p : theirs) {
          if (p.same(shared)) continue;
          const auto* b = p.get_if<blend_node>();
          const auto* m = b != nullptr ? b->top().get_if<moved_node>() : nullptr;
          if (m != nullptr && m->inner().same(shared)) ++whole[w];
        }
        theirs.clear();
        // Blocks freed early would be taken again here.
        for (int i = 0; i < rounds; ++i) picture dropped = blend(moved({1, 1}, solid(black)), solid(black));
      });
    }
    for (std::thread& t : threads) t.join();
  }
  for (std::size_t w = 0; w < workers; ++w) EXPECT_EQ(whole[w], rounds) << w;
  EXPECT_EQ(svg_document(size_mm, view, shared), before);
}

// A count of elements whose size in bytes does not fit in a size_t is
// refused, not wrapped round to a small block.
TEST(PoolAllocator, RefusesCountsWhoseSizeOverflows) {
  struct triple {
    double x, y, z;
  };
  detail::pool_allocator<double> doubles;
  detail::pool_allocator<triple> triples;
  const std::size_t counts[] = {SIZE_MAX / sizeof(double) + 1, SIZE_MAX / 2 + 1, SIZE_MAX};
  for (const std::size_t n : counts) {
    EXPECT_THROW((void)doubles.allocate(n), std::bad_array_new_length) << n;
    EXPECT_THROW((void)triples.allocate(n), std::bad_array_new_length) << n;
  }
}

}  // namespace
}  // namespace joinery::pictures::picture_test
