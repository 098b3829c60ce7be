#include "path.hpp"

#include <algorithm>
#include <bit>
#include <memory>
#include <version>

#include "detail/pool.hpp"

namespace joinery::pictures {

namespace {

// The multiply-xorshift finaliser of splitmix64: fast, and every input bit
// reaches every output bit.
constexpr std::uint64_t mix(std::uint64_t h) noexcept {
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

// Adding +0 turns -0 into +0 and leaves every other value alone, so numerically
// equal coordinates hash alike.
std::uint64_t bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v + 0.0); }

constexpr std::uint64_t combine(std::uint64_t h, std::uint64_t v) noexcept {
  return mix(h + 0x9e3779b97f4a7c15ULL + v);
}

// A segment's numbers are folded in with one multiplication each, and the
// whole is mixed once, when the segment joins the path's hash: every bit of
// every number still reaches every bit of the result.
constexpr std::uint64_t fold(std::uint64_t h, std::uint64_t v) noexcept {
  return (h ^ v) * 0x9E3779B97F4A7C15ULL + (h >> 29);
}

std::uint64_t segment_hash(const segment& s) noexcept {
  std::uint64_t h = s.index() + 1;
  if (const auto* start = std::get_if<subpath_start>(&s)) {
    h = fold(fold(h, bits(start->at.x)), bits(start->at.y));
  } else if (const auto* line = std::get_if<line_to>(&s)) {
    h = fold(fold(h, bits(line->to.x)), bits(line->to.y));
  } else if (const auto* arc = std::get_if<arc_to>(&s)) {
    h = fold(h, (arc->large ? 2u : 0u) | (arc->clockwise ? 1u : 0u));
    h = fold(fold(h, bits(arc->angle)), bits(arc->rx));
    h = fold(fold(h, bits(arc->ry)), bits(arc->to.x));
    h = fold(h, bits(arc->to.y));
  }
  return h;
}

bool ends_with_start(const path& p) noexcept {
  return !p.empty() && std::holds_alternative<subpath_start>(p.segments().back());
}

// `n` segments, shared. One pool block holds the control block and the
// array together where the standard library makes shared arrays (libc++ 14
// does not: there the array and the control block are two blocks).
std::shared_ptr<segment[]> make_segments(std::size_t n) {
#if defined(__cpp_lib_shared_ptr_arrays) && __cpp_lib_shared_ptr_arrays >= 201707L
  return std::allocate_shared<segment[]>(detail::pool_allocator<segment>{}, n);
#else
  detail::pool_allocator<segment> blocks;
  segment* const array = blocks.allocate(n);
  std::uninitialized_value_construct_n(array, n);
  return std::shared_ptr<segment[]>(
      array, [n](segment* p) { detail::pool_allocator<segment>{}.deallocate(p, n); }, blocks);
#endif
}

}  // namespace

path path::append(std::span<const segment> added) const {
  if (added.empty()) return *this;
  // The elements are value-initialised first, which for these trivially
  // copyable segments costs next to nothing.
  auto grown = make_segments(count_ + added.size());
  std::copy(segments_.get(), segments_.get() + count_, grown.get());
  std::copy(added.begin(), added.end(), grown.get() + count_);
  path result;
  result.segments_ = std::move(grown);
  result.count_ = count_ + added.size();
  result.hash_ = hash_;
  for (const segment& s : added) result.hash_ = combine(result.hash_, segment_hash(s));
  return result;
}

bool operator==(const path& a, const path& b) noexcept {
  if (a.count_ != b.count_ || a.hash_ != b.hash_) return false;
  // Variant equality compares alternatives with their own ==, which for the
  // coordinates is numeric double equality.
  return std::equal(a.segments_.get(), a.segments_.get() + a.count_, b.segments_.get());
}

path path_start(const path& p, point at) {
  if (ends_with_start(p)) return path_close(p).append(subpath_start{at});
  return p.append(subpath_start{at});
}

path path_line(const path& p, point to) {
  if (p.empty() || std::holds_alternative<close_subpath>(p.segments().back())) {
    return p.append(subpath_start{{0.0, 0.0}}).append(line_to{to});
  }
  return p.append(line_to{to});
}

path path_circle(const path& p, point c, double r) {
  const arc_to half{.large = false, .clockwise = false, .angle = 0.0, .rx = r, .ry = r, .to = {}};
  arc_to first = half;
  first.to = {c.x - r, c.y};
  arc_to second = half;
  second.to = {c.x + r, c.y};
  // Built in one allocation rather than four: a drawing makes one circle per node.
  const segment added[] = {subpath_start{{c.x + r, c.y}}, first, second, close_subpath{}};
  if (ends_with_start(p)) {
    const segment closed[] = {close_subpath{}, added[0], added[1], added[2], added[3]};
    return p.append(closed);
  }
  return p.append(added);
}

path path_close(const path& p) { return p.append(close_subpath{}); }

}  // namespace joinery::pictures
