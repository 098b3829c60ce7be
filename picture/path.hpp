// Paths: immutable sequences of segments (subpath starts, lines, elliptic
// arcs and closes). A path is a cheap handle to a shared, immutable array of
// segments; the functions that extend a path return a new one and leave their
// argument as it was, at the cost of one allocation and a copy of the
// segments (paths here are a few segments long).
//
// Two paths are equal when they hold the same segments in the same order with
// numerically equal coordinates, radii, angles and flags (so -0 equals 0).
// Each path carries a hash consistent with that equality, computed as the path
// is built, so a table keyed by paths costs no rehashing of segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>

#include "geometry.hpp"

namespace joinery::pictures {

// Start of a subpath at a point.
struct subpath_start {
  point at;
  friend constexpr bool operator==(const subpath_start&, const subpath_start&) = default;
};

// Straight line from the current point to a point.
struct line_to {
  point to;
  friend constexpr bool operator==(const line_to&, const line_to&) = default;
};

// Elliptic arc from the current point to `to`; `angle` is the ellipse's
// x-axis rotation in radians, `rx` and `ry` its radii.
struct arc_to {
  bool large = false;
  bool clockwise = false;
  double angle = 0.0;
  double rx = 0.0;
  double ry = 0.0;
  point to;
  friend constexpr bool operator==(const arc_to&, const arc_to&) = default;
};

// Close of the current subpath.
struct close_subpath {
  friend constexpr bool operator==(const close_subpath&, const close_subpath&) = default;
};

using segment = std::variant<subpath_start, line_to, arc_to, close_subpath>;

class path {
 public:
  // The empty path; it allocates nothing.
  path() noexcept = default;

  [[nodiscard]] std::span<const segment> segments() const noexcept { return {segments_.get(), count_}; }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] bool empty() const noexcept { return count_ == 0; }
  [[nodiscard]] std::uint64_t hash() const noexcept { return hash_; }

  // The path with `added` appended, in one allocation; this one is unchanged.
  [[nodiscard]] path append(std::span<const segment> added) const;
  [[nodiscard]] path append(const segment& s) const { return append({&s, 1}); }

  friend bool operator==(const path& a, const path& b) noexcept;

 private:
  std::shared_ptr<const segment[]> segments_;
  std::size_t count_ = 0;
  std::uint64_t hash_ = 0;
};

inline const path empty_path{};

// Appends a start at p, first closing the path when it ends with a start.
[[nodiscard]] path path_start(const path& p, point at);
// Appends a line to `to`, first starting at (0, 0) when the path is empty or
// ends with a close.
[[nodiscard]] path path_line(const path& p, point to);
// Appends a circle of centre c and radius r: by the path_start rule a start at
// (c.x + r, c.y), two arcs (not large, not clockwise, angle 0, radii r, r) to
// (c.x - r, c.y) and back, and a close.
[[nodiscard]] path path_circle(const path& p, point c, double r);
// Appends a close.
[[nodiscard]] path path_close(const path& p);

}  // namespace joinery::pictures
