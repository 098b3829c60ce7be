/// \file
/// Plain geometric values of picture space: points, displacement vectors,
/// sizes and axis-aligned boxes. Coordinates are doubles in picture units with
/// the y axis pointing up. All of them are small aggregates, copied freely;
/// nothing here allocates or throws.
#pragma once

namespace joinery::pictures {

/// A position in picture space.
struct point {
  double x = 0.0;  ///< Horizontal coordinate, growing to the right.
  double y = 0.0;  ///< Vertical coordinate, growing upward.
  /// Memberwise equality: -0 equals 0, and a NaN equals nothing.
  friend constexpr bool operator==(const point&, const point&) = default;
};

/// A displacement, as taken by `moved`.
struct vector {
  double x = 0.0;  ///< Horizontal move, positive to the right.
  double y = 0.0;  ///< Vertical move, positive upward.
  /// Memberwise equality, as for `point`.
  friend constexpr bool operator==(const vector&, const vector&) = default;
};

/// A width and a height.
struct size {
  double w = 0.0;  ///< Width.
  double h = 0.0;  ///< Height.
  /// Memberwise equality, as for `point`.
  friend constexpr bool operator==(const size&, const size&) = default;
};

/// An axis-aligned rectangle: its lower left corner and its extent.
struct box {
  point origin;  ///< The lower left corner.
  size extent;   ///< Width and height, from the corner to the right and upward.
  /// Memberwise equality, as for `point`.
  friend constexpr bool operator==(const box&, const box&) = default;
};

/// The point `p` moved by `v`.
[[nodiscard]] constexpr point operator+(point p, vector v) noexcept { return {p.x + v.x, p.y + v.y}; }

}  // namespace joinery::pictures
