// Plain geometric values of picture space: points, displacement vectors,
// sizes and axis-aligned boxes. Coordinates are doubles in picture units with
// the y axis pointing up. All of them are small aggregates, copied freely.
#pragma once

namespace joinery::pictures {

struct point {
  double x = 0.0;
  double y = 0.0;
  friend constexpr bool operator==(const point&, const point&) = default;
};

// A displacement, as taken by `moved`.
struct vector {
  double x = 0.0;
  double y = 0.0;
  friend constexpr bool operator==(const vector&, const vector&) = default;
};

struct size {
  double w = 0.0;
  double h = 0.0;
  friend constexpr bool operator==(const size&, const size&) = default;
};

// An axis-aligned rectangle: its lower left corner and its extent.
struct box {
  point origin;
  size extent;
  friend constexpr bool operator==(const box&, const box&) = default;
};

[[nodiscard]] constexpr point operator+(point p, vector v) noexcept { return {p.x + v.x, p.y + v.y}; }

}  // namespace joinery::pictures
