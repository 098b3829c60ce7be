// Releasing a picture runs on a noexcept path, so it must not allocate: an
// allocation that failed there would end the process. This program replaces
// operator new and delete with counting ones, and releases nests a million
// deep in the shapes that keep the most nodes waiting at once.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>

#include "picture/detail/pool.hpp"
#include "picture/picture.hpp"

namespace {

std::size_t allocations = 0;
std::size_t deallocations = 0;

void* counted_new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void counted_delete(void* p) noexcept {
  if (p == nullptr) return;
  ++deallocations;
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return counted_new(n); }
void* operator new[](std::size_t n) { return counted_new(n); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }

namespace joinery::pictures::release_test {
namespace {

constexpr int depth = 1'000'000;
const color black{0.0, 0.0, 0.0, 1.0};

struct release_row {
  const char* name;
  // One more level on top of `nest`.
  std::function<picture(picture)> wrap;
};

TEST(PictureRelease, DeepNestsAreReleasedWithoutAllocating) {
  const picture ink = solid(black);
  const path dot = path_circle(empty_path, {0, 0}, 1);
  const release_row rows[] = {
      // Every level's bottom dies with it but must wait for its top, which
      // is the rest of the nest: a million nodes wait at once.
      {"nested on the top side, moved bottoms",
       [](picture nest) {
         return blend(std::move(nest), moved({0, 1}, solid(black)));
       }},
      {"nested on the top side, blend bottoms",
       [&](picture nest) { return blend(std::move(nest), blend(ink, cut_path(fill_rule::nonzero, dot, ink))); }},
      // As a drawing nests its layers: each top dies first, the rest waits.
      {"nested on the bottom side, node tops",
       [&](picture nest) {
         return blend(blend(moved({1, 0}, cut_path(fill_rule::nonzero, dot, ink)), cut_path(outline{}, dot, ink)),
                      std::move(nest));
       }},
      {"a chain of every kind",
       [&](picture nest) {
         return cut_path(fill_rule::nonzero, empty_path, moved({0, 1}, std::move(nest)));
       }},
  };
  // The pool arranges its release at thread end on the first block it takes
  // back; that happens here, outside the counts.
  { const picture warm = blend(moved({0, 0}, solid(black)), solid(black)); }
  for (const release_row& row : rows) {
    const std::size_t before = allocations - deallocations;
    picture nest = solid(black);
    for (int i = 0; i < depth; ++i) nest = row.wrap(std::move(nest));
    const std::size_t built = allocations - deallocations - before;
    const std::size_t made = allocations;
    const std::size_t freed = deallocations;
    nest = ink;  // the last handle to the nest goes
    EXPECT_EQ(allocations, made) << row.name;
    // Everything the nest held went back, but for the blocks the pool keeps.
    EXPECT_GE(deallocations - freed + detail::pool_classes * detail::pool_blocks_kept, built) << row.name;
  }
}

}  // namespace
}  // namespace joinery::pictures::release_test
