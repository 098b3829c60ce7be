// Texts the writer made a moment ago, kept so that it need not make them
// again: a drawing writes the same few numbers, colours, use elements and
// text start tags over and over. A kept text is always the one that making
// it anew would give, so the keys are compared bit for bit: -0 equals 0 but
// is written "-0".
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../color.hpp"
#include "../number.hpp"
#include "../picture.hpp"

namespace joinery::pictures::detail {

[[nodiscard]] inline bool same_bits(double a, double b) noexcept {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

[[nodiscard]] inline bool same_color(const color& a, const color& b) noexcept {
  return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b) && same_bits(a.a, b.a);
}

[[nodiscard]] inline bool same_outline(const outline& a, const outline& b) noexcept {
  if (!same_bits(a.width, b.width) || a.cap != b.cap || a.join != b.join || !same_bits(a.miter_angle, b.miter_angle) ||
      a.dashes.has_value() != b.dashes.has_value()) {
    return false;
  }
  if (!a.dashes) return true;
  const dash_pattern& x = *a.dashes;
  const dash_pattern& y = *b.dashes;
  return same_bits(x.offset, y.offset) &&
         std::equal(x.lengths.begin(), x.lengths.end(), y.lengths.begin(), y.lengths.end(), same_bits);
}

[[nodiscard]] inline bool same_area(const area& a, const area& b) noexcept {
  if (a.is_outline() != b.is_outline()) return false;
  if (!a.is_outline()) return a.rule() == b.rule();
  return a.stroke() == b.stroke() || same_outline(*a.stroke(), *b.stroke());
}

[[nodiscard]] inline bool same_font(const font& a, const font& b) noexcept {
  return a.slant() == b.slant() && a.weight() == b.weight() && same_bits(a.size(), b.size()) &&
         a.family() == b.family();
}

// A number's text as the formatter wrote it, with room for the longest.
struct number_text {
  std::uint64_t key = 0;
  std::uint32_t size = 0;  // 0: none yet
  char bytes[number_text_capacity];
};

// The "%g" texts of recent numbers, each in the slot its bits hash to: a
// circle's twelve numbers are three values besides its radius and 0.
class number_texts {
 public:
  [[nodiscard]] const number_text& of(double v) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    number_text& t = texts_[(bits * 0x9E3779B97F4A7C15u) >> (64 - slot_bits)];
    if (t.size == 0 || t.key != bits) {
      t.key = bits;
      t.size = static_cast<std::uint32_t>(format_g(t.bytes, v) - t.bytes);
    }
    return t;
  }

 private:
  static constexpr int slot_bits = 7;
  std::array<number_text, std::size_t{1} << slot_bits> texts_{};
};

// The text of the last identifier: each is written where it is defined and
// again by the use elements that follow at once.
class identifier_text {
 public:
  [[nodiscard]] const number_text& of(std::uint32_t id) noexcept {
    if (last_.size == 0 || last_.key != id) {
      last_.key = id;
      last_.size = static_cast<std::uint32_t>(format_d(last_.bytes, id) - last_.bytes);
    }
    return last_;
  }

 private:
  number_text last_{};
};

// The texts of the last few colours: a drawing alternates between three.
class color_texts {
 public:
  [[nodiscard]] std::string_view of(const color& c) noexcept {
    for (const entry& e : entries_) {
      if (e.value == c) return e.text.view();
    }
    entry& replaced = entries_[next_++ % entries_.size()];
    replaced = {c, hex_text(c)};
    return replaced.text.view();
  }

 private:
  struct entry {
    color value;
    color_text text;
  };
  // Every entry starts as black with its own text, so none is ever unset.
  std::array<entry, 4> entries_ = [] {
    const color black{0.0, 0.0, 0.0, 1.0};
    std::array<entry, 4> entries;
    entries.fill({black, hex_text(black)});
    return entries;
  }();
  std::size_t next_ = 0;
};

// The texts of the last N elements' parts that depend on a Key alone, the
// oldest replaced first.
template <class Key, std::size_t N>
class recent_texts {
 public:
  // The text kept for a key that `same` accepts, or null.
  template <class Same>
  [[nodiscard]] const std::string* find(Same&& same) const {
    for (const entry& e : entries_) {
      if (e.key && same(*e.key)) return &e.text;
    }
    return nullptr;
  }
  void remember(Key key, std::string_view text) {
    entry& e = entries_[next_++ % N];
    e.key = std::move(key);
    e.text.assign(text);
  }

 private:
  struct entry {
    std::optional<Key> key;
    std::string text;
  };
  std::array<entry, N> entries_{};
  std::size_t next_ = 0;
};

}  // namespace joinery::pictures::detail
