#include "path_store.hpp"

#include <algorithm>
#include <bit>
#include <span>
#include <variant>

namespace joinery::pictures::detail {

namespace {

enum class shape : std::uint8_t { general, circle, edge };

enum : unsigned char { kind_bits = 3, large_bit = 4, clockwise_bit = 8, zero_angle_bit = 16, round_bit = 32 };

std::uint64_t word(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }
double number_at(const std::uint64_t* w) noexcept { return std::bit_cast<double>(*w); }

// A circle as path_circle makes it on the empty path: a start at (x, y),
// two half turns of radius r to (x', y) and back, and a close, with every
// repeated number the same double.
bool circle_numbers(std::span<const segment> s, std::uint64_t out[4]) noexcept {
  if (s.size() != 4 || !std::holds_alternative<close_subpath>(s[3])) return false;
  const auto* start = std::get_if<subpath_start>(&s[0]);
  const auto* there = std::get_if<arc_to>(&s[1]);
  const auto* back = std::get_if<arc_to>(&s[2]);
  if (start == nullptr || there == nullptr || back == nullptr) return false;
  const std::uint64_t r = word(there->rx);
  const auto half_turn = [r](const arc_to& a) {
    return !a.large && !a.clockwise && word(a.angle) == 0 && word(a.rx) == r && word(a.ry) == r;
  };
  if (!half_turn(*there) || !half_turn(*back)) return false;
  const std::uint64_t x = word(start->at.x);
  const std::uint64_t y = word(start->at.y);
  if (word(there->to.y) != y || word(back->to.x) != x || word(back->to.y) != y) return false;
  out[0] = x;
  out[1] = y;
  out[2] = word(there->to.x);
  out[3] = r;
  return true;
}

bool edge_numbers(std::span<const segment> s, std::uint64_t out[4]) noexcept {
  if (s.size() != 2) return false;
  const auto* start = std::get_if<subpath_start>(&s[0]);
  const auto* line = std::get_if<line_to>(&s[1]);
  if (start == nullptr || line == nullptr) return false;
  out[0] = word(start->at.x);
  out[1] = word(start->at.y);
  out[2] = word(line->to.x);
  out[3] = word(line->to.y);
  return true;
}

// Packs four numbers as multiples of a quarter, two to a word, when each is
// one whose multiple fits in 32 bits. Times 4 is exact for every double that
// does not overflow; a NaN or an infinity fails the range test, and -0
// becomes 0, its equal.
bool quarters(const std::uint64_t numbers[4], std::uint64_t out[2]) noexcept {
  std::uint64_t packed[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const double q = std::bit_cast<double>(numbers[i]) * 4.0;
    if (!(q >= -2147483648.0 && q <= 2147483647.0)) return false;
    const auto k = static_cast<std::int32_t>(q);
    if (static_cast<double>(k) != q) return false;
    packed[i] = static_cast<std::uint32_t>(k);
  }
  out[0] = packed[0] | packed[1] << 32;
  out[1] = packed[2] | packed[3] << 32;
  return true;
}

// The i-th of the four numbers that `quarters` packed into `n`.
double quarter(const std::uint64_t n[2], std::size_t i) noexcept {
  const auto k = static_cast<std::int32_t>(static_cast<std::uint32_t>(n[i / 2] >> (32 * (i % 2))));
  return static_cast<double>(k) * 0.25;
}

std::size_t stored_numbers(const segment& s) noexcept {
  if (const auto* arc = std::get_if<arc_to>(&s)) {
    return std::size_t{3} + (word(arc->ry) != word(arc->rx) ? 1 : 0) + (word(arc->angle) != 0 ? 1 : 0);
  }
  return std::holds_alternative<close_subpath>(s) ? 0 : 2;
}

// Whether `p` has the segments of the arena copy at `c`.
bool same_as_copy(const path& p, const std::uint64_t* c) noexcept {
  const std::span<const segment> segments = p.segments();
  if (segments.size() != (c[0] & 0xFFFFFFFFu)) return false;
  const std::uint64_t* n = c + 1;
  const auto* tags = reinterpret_cast<const unsigned char*>(c + 1 + (c[0] >> 32));
  for (const segment& s : segments) {
    const unsigned char t = *tags++;
    if ((t & kind_bits) != s.index()) return false;
    if (const auto* start = std::get_if<subpath_start>(&s)) {
      if (!(start->at.x == number_at(n) && start->at.y == number_at(n + 1))) return false;
      n += 2;
    } else if (const auto* line = std::get_if<line_to>(&s)) {
      if (!(line->to.x == number_at(n) && line->to.y == number_at(n + 1))) return false;
      n += 2;
    } else if (const auto* arc = std::get_if<arc_to>(&s)) {
      if (arc->large != ((t & large_bit) != 0) || arc->clockwise != ((t & clockwise_bit) != 0)) return false;
      const double rx = number_at(n++);
      const double ry = (t & round_bit) != 0 ? rx : number_at(n++);
      const double angle = (t & zero_angle_bit) != 0 ? 0.0 : number_at(n++);
      const double x = number_at(n++);
      const double y = number_at(n++);
      if (!(arc->rx == rx && arc->ry == ry && arc->angle == angle && arc->to.x == x && arc->to.y == y)) return false;
    }
  }
  return true;
}

}  // namespace

void path_store::reserve(std::size_t paths) { records_.reserve((paths + record_chunk - 1) / record_chunk); }

path_store::record& path_store::next_record() {
  if (count_ % record_chunk == 0 && count_ / record_chunk == records_.size()) {
    // Left uninitialised, as make_unique_for_overwrite would, which libc++ 14
    // lacks.
    records_.push_back(std::unique_ptr<record[]>(new record[record_chunk]));
  }
  return records_[count_ / record_chunk][count_ % record_chunk];
}

void path_store::add(const path& p, std::uint32_t low_hash) {
  record& r = next_record();
  shape kind = shape::general;
  std::uint64_t numbers[4];
  if (circle_numbers(p.segments(), numbers) && quarters(numbers, r.n)) {
    kind = shape::circle;
  } else if (edge_numbers(p.segments(), numbers) && quarters(numbers, r.n)) {
    kind = shape::edge;
  } else {
    r.n[0] = reinterpret_cast<std::uintptr_t>(copy(p));
  }
  r.head = static_cast<std::uint64_t>(kind) | static_cast<std::uint64_t>(low_hash) << 32;
  ++count_;
}

bool path_store::same(const path& p, std::uint32_t id) const noexcept {
  const record& r = record_of(id);
  const std::span<const segment> s = p.segments();
  const auto kind = static_cast<shape>(r.head & 0xFF);
  if (kind == shape::general) return same_as_copy(p, reinterpret_cast<const std::uint64_t*>(r.n[0]));
  if (kind == shape::edge) {
    if (s.size() != 2) return false;
    const auto* start = std::get_if<subpath_start>(&s[0]);
    const auto* line = std::get_if<line_to>(&s[1]);
    return start != nullptr && line != nullptr && start->at.x == quarter(r.n, 0) && start->at.y == quarter(r.n, 1) &&
           line->to.x == quarter(r.n, 2) && line->to.y == quarter(r.n, 3);
  }
  if (s.size() != 4 || !std::holds_alternative<close_subpath>(s[3])) return false;
  const auto* start = std::get_if<subpath_start>(&s[0]);
  const auto* there = std::get_if<arc_to>(&s[1]);
  const auto* back = std::get_if<arc_to>(&s[2]);
  if (start == nullptr || there == nullptr || back == nullptr) return false;
  const double x = quarter(r.n, 0);
  const double y = quarter(r.n, 1);
  const double far = quarter(r.n, 2);
  const double radius = quarter(r.n, 3);
  const auto half_turn = [radius](const arc_to& a, double to_x, double to_y) {
    return !a.large && !a.clockwise && a.angle == 0.0 && a.rx == radius && a.ry == radius && a.to.x == to_x &&
           a.to.y == to_y;
  };
  return start->at.x == x && start->at.y == y && half_turn(*there, far, y) && half_turn(*back, x, y);
}

// Room in the arena, in chunks that are never moved.
std::uint64_t* path_store::reserve_words(std::size_t n) {
  if (arena_.empty() || arena_used_ + n > arena_chunk_words) {
    const std::size_t words = std::max(n, arena_chunk_words);
    arena_.push_back(std::unique_ptr<std::uint64_t[]>(new std::uint64_t[words]));
    arena_used_ = 0;
  }
  std::uint64_t* at = arena_.back().get() + arena_used_;
  arena_used_ += n;
  return at;
}

const std::uint64_t* path_store::copy(const path& p) {
  const std::span<const segment> segments = p.segments();
  // Counted first so that the copy is laid out in one go.
  std::size_t stored = 0;
  for (const segment& s : segments) stored += stored_numbers(s);
  const std::size_t tag_words = (segments.size() + 7) / 8;
  std::uint64_t* out = reserve_words(1 + stored + tag_words);
  out[0] = segments.size() | (static_cast<std::uint64_t>(stored) << 32);
  std::uint64_t* n = out + 1;
  auto* tags = reinterpret_cast<unsigned char*>(out + 1 + stored);
  std::fill(out + 1 + stored, out + 1 + stored + tag_words, 0);
  for (const segment& s : segments) {
    auto t = static_cast<unsigned char>(s.index());
    if (const auto* start = std::get_if<subpath_start>(&s)) {
      *n++ = word(start->at.x);
      *n++ = word(start->at.y);
    } else if (const auto* line = std::get_if<line_to>(&s)) {
      *n++ = word(line->to.x);
      *n++ = word(line->to.y);
    } else if (const auto* arc = std::get_if<arc_to>(&s)) {
      t = static_cast<unsigned char>(t | (arc->large ? large_bit : 0) | (arc->clockwise ? clockwise_bit : 0));
      *n++ = word(arc->rx);
      if (word(arc->ry) == word(arc->rx)) {
        t = static_cast<unsigned char>(t | round_bit);
      } else {
        *n++ = word(arc->ry);
      }
      if (word(arc->angle) == 0) {
        t = static_cast<unsigned char>(t | zero_angle_bit);
      } else {
        *n++ = word(arc->angle);
      }
      *n++ = word(arc->to.x);
      *n++ = word(arc->to.y);
    }
    *tags++ = t;
  }
  return out;
}

}  // namespace joinery::pictures::detail
