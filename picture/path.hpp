/// \file
/// Paths: immutable sequences of segments (subpath starts, lines, elliptic
/// arcs and closes). A path is a cheap handle to a shared, immutable array of
/// segments: copying one copies a shared pointer, and its copies share the
/// array. The functions that extend a path return a new one and leave their
/// argument as it was, at the cost of one allocation (two where a close or a
/// start has to come first) and a copy of the segments (paths here are a few
/// segments long); they throw only `std::bad_alloc`.
///
/// Two paths are equal when they hold the same segments in the same order with
/// numerically equal coordinates, radii, angles and flags (so -0 equals 0).
/// Each path carries a hash consistent with that equality, computed as the path
/// is built, so a table keyed by paths costs no rehashing of segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>

#include "geometry.hpp"

namespace joinery::pictures {

/// Start of a subpath at a point.
struct subpath_start {
  point at;  ///< Where the subpath starts.
  /// Equal when the points are.
  friend constexpr bool operator==(const subpath_start&, const subpath_start&) = default;
};

/// Straight line from the current point to a point.
struct line_to {
  point to;  ///< Where the line ends.
  /// Equal when the points are.
  friend constexpr bool operator==(const line_to&, const line_to&) = default;
};

/// Elliptic arc from the current point to `to`.
struct arc_to {
  bool large = false;      ///< Whether the arc is the larger of the two that join its ends.
  bool clockwise = false;  ///< Whether the arc turns clockwise, in picture space (y up).
  double angle = 0.0;      ///< The ellipse's x-axis rotation, in radians.
  double rx = 0.0;         ///< The ellipse's radius along its own x axis.
  double ry = 0.0;         ///< The ellipse's radius along its own y axis.
  point to;                ///< Where the arc ends.
  /// Equal when every member is, numerically.
  friend constexpr bool operator==(const arc_to&, const arc_to&) = default;
};

/// Close of the current subpath: a line back to its start.
struct close_subpath {
  /// Every close equals every other.
  friend constexpr bool operator==(const close_subpath&, const close_subpath&) = default;
};

/// One step of a path.
using segment = std::variant<subpath_start, line_to, arc_to, close_subpath>;

/// An immutable sequence of segments, shared by its copies. Copying and
/// comparing never allocate; equality first compares the sizes and the
/// hashes, and only then the segments.
class path {
 public:
  /// The empty path; it allocates nothing.
  path() noexcept = default;

  /// The segments, in order; the view lives as long as any copy of this path.
  [[nodiscard]] std::span<const segment> segments() const noexcept { return {segments_.get(), count_}; }
  /// The number of segments.
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  /// Whether the path has no segment.
  [[nodiscard]] bool empty() const noexcept { return count_ == 0; }
  /// A hash consistent with `==`, kept with the path: reading it costs nothing.
  [[nodiscard]] std::uint64_t hash() const noexcept { return hash_; }

  /// The path with `added` appended, in one allocation and a copy of all the
  /// segments; this one is unchanged. Appending nothing returns a copy of
  /// this path, which shares its segments.
  [[nodiscard]] path append(std::span<const segment> added) const;
  /// The path with `s` appended, as `append` of one segment.
  [[nodiscard]] path append(const segment& s) const { return append({&s, 1}); }

  /// Same segments in the same order, numerically equal (so -0 equals 0, and
  /// a path holding a NaN equals none, itself included).
  friend bool operator==(const path& a, const path& b) noexcept;

 private:
  std::shared_ptr<const segment[]> segments_;
  std::size_t count_ = 0;
  std::uint64_t hash_ = 0;
};

/// The path with no segment, to start from.
inline const path empty_path{};

/// `p` with a start at `at` appended, first closing the path when it ends with
/// a start.
[[nodiscard]] path path_start(const path& p, point at);
/// `p` with a line to `to` appended, first starting at (0, 0) when the path is
/// empty or ends with a close.
[[nodiscard]] path path_line(const path& p, point to);
/// `p` with a circle of centre `c` and radius `r` appended, in one allocation:
/// by the `path_start` rule a start at (c.x + r, c.y), two arcs (not large,
/// not clockwise, angle 0, radii r, r) to (c.x - r, c.y) and back, and a
/// close.
[[nodiscard]] path path_circle(const path& p, point c, double r);
/// `p` with a close appended.
[[nodiscard]] path path_close(const path& p);

}  // namespace joinery::pictures
