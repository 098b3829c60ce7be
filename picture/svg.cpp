#include "picture/svg.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "picture/color.hpp"
#include "picture/escape.hpp"
#include "picture/number.hpp"

namespace joinery::pictures {

namespace {

// ---------------------------------------------------------------- pending text

// The writer's pending text: a plain array that grows only when one element
// is longer than the headroom above the limit. Appending is a bounds check
// and a copy, which matters at some twenty pieces per node.
class pending_text {
 public:
  explicit pending_text(std::size_t capacity) : data_(new char[capacity]), capacity_(capacity) {}

  void append(std::string_view s) {
    reserve(s.size());
    std::memcpy(data_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  void integer(long long v) {
    reserve(number_text_capacity);
    size_ = static_cast<std::size_t>(format_d(data_.get() + size_, v) - data_.get());
  }
  // Appends the first n of the number_text_capacity bytes at `text`; all of
  // them are copied, which a constant length makes two plain moves.
  void number_text(const char* text, std::size_t n) {
    reserve(number_text_capacity);
    put_number_text(text, n);
  }

  // Room for n more bytes, for the unchecked appends below.
  void reserve(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
  }
  void put(std::string_view s) noexcept {
    std::memcpy(data_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  void put_number_text(const char* text, std::size_t n) noexcept {
    std::memcpy(data_.get() + size_, text, number_text_capacity);
    size_ += n;
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] std::string_view view() const noexcept { return {data_.get(), size_}; }
  void clear() noexcept { size_ = 0; }

 private:
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t capacity = std::max(2 * capacity_, size_ + n);
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// ---------------------------------------------------------------- transform

// An affine map x' = a x + c y + e, y' = b x + d y + f. The writer only ever
// composes translations, but keeps the general form so that the inverse used
// for uncut solids is computed as it would be for any transform.
struct affine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  // This map followed on the right by a translation by v: v is applied first.
  [[nodiscard]] affine translated(vector v) const noexcept {
    affine m = *this;
    m.e = a * v.x + c * v.y + e;
    m.f = b * v.x + d * v.y + f;
    return m;
  }

  [[nodiscard]] affine inverse() const noexcept {
    const double det = a * d - b * c;
    affine m;
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    m.e = -(m.a * e + m.c * f);
    m.f = -(m.b * e + m.d * f);
    return m;
  }

  [[nodiscard]] point apply(point p) const noexcept { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// ---------------------------------------------------------------- path table

// Paths already defined in this document, by value. The table keeps its own
// compact copy of each path, so a layer may be dropped once it is written.
// Each path has a record of three words, by identifier: a head with the
// shape and the lower half of the path's hash (for growing), and two words
// more. The two shapes a drawing makes by the million are kept as four
// numbers alone: a circle as its start, the x of its far side and its
// radius, an edge as its two ends. A drawing's numbers are whole multiples
// of a quarter (its positions are integers, its radius 3.75), so when all
// four are, and the multiples fit in 32 bits, they are kept as those four
// multiples in the two words: at a million nodes the records are the
// table's bulk, and this makes each three words rather than five. Any other
// path, a circle or an edge whose numbers do not fit so included, is written
// to an arena and its record points there: one word with the counts of
// segments and of stored numbers, the numbers, then one tag byte per
// segment. A tag holds the kind and the arc flags, and says when an arc's
// angle is +0 or its ry is the same double as its rx, which are then not
// stored.
//
// Lookup is open addressing with linear probing over a power-of-two array
// kept at most three quarters full. A slot is the identifier and the upper
// half of the path's hash, so most probes that miss are settled without
// touching a copy; the copies are found by identifier.
class path_table {
 public:
  path_table() : slots_(64) {}
  path_table(const path_table&) = delete;
  path_table& operator=(const path_table&) = delete;

  // Room for `paths` entries in all, so that a table whose size is known
  // never grows. It is only a hint: at most `reserved_paths` are made room
  // for up front (beyond that the table grows as it fills, as it would
  // without the hint), and room that cannot be had is done without, leaving
  // the table as it was.
  void reserve(std::size_t paths) noexcept {
    paths = std::min(paths, reserved_paths);
    std::size_t size = slots_.size();
    while (4 * paths > 3 * size) size *= 2;
    try {
      if (size != slots_.size()) rehash(size);
      records_.reserve((paths + record_chunk - 1) / record_chunk);
    } catch (const std::bad_alloc&) {
      // A smaller table than hoped for, or no room for the record chunks'
      // pointers: both grow when they must.
    }
  }

  // A hint that a path with hash `h` will be looked up soon.
  void prefetch(std::uint64_t h) const noexcept {
    [[maybe_unused]] const slot* at = &slots_[h & (slots_.size() - 1)];
    // Written as a volatile instruction where possible: GCC drops a loop
    // that does nothing but __builtin_prefetch as one without effects.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*at));
#elif defined(__GNUC__)
    __builtin_prefetch(at);
#endif
  }

  // The identifier of a path equal to `p`, or 0 when there is none, in which
  // case `p` is entered with `id`, which must be one more than the last
  // identifier entered.
  std::uint32_t find_or_add(const path& p, std::uint32_t id) {
    if (4 * (count_ + 1) > 3 * slots_.size()) rehash(slots_.size() * 2);
    const std::uint64_t h = p.hash();
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      slot& s = slots_[i];
      if (s.id == 0) {
        // The slot is taken only once the copy is stored, so that a failed
        // allocation leaves the table as it was.
        store(p, static_cast<std::uint32_t>(h));
        s = {id, tag};
        ++count_;
        return 0;
      }
      if (s.tag == tag && same(p, record_of(s.id))) return s.id;
    }
  }

 private:
  struct slot {
    std::uint32_t id = 0;  // 0: empty
    std::uint32_t tag = 0;
  };

  enum class shape : std::uint8_t { general, circle, edge };
  struct record {
    std::uint64_t head;  // the shape, and the lower half of the hash above bit 32
    std::uint64_t n[2];  // a circle's or an edge's quarters, two to a word; for others n[0] is the arena copy
  };
  static constexpr std::size_t record_chunk = 4096;
  // The most paths reserve makes room for: some four million, 64 MB of
  // slots. Identifiers are 32-bit, so no table could ever hold more than
  // UINT32_MAX paths, and the bound keeps 4 x paths far from overflowing.
  static constexpr std::size_t reserved_paths = std::size_t{1} << 22;
  static_assert(reserved_paths <= UINT32_MAX && reserved_paths <= SIZE_MAX / 4);

  enum : std::uint8_t { kind_bits = 3, large_bit = 4, clockwise_bit = 8, zero_angle_bit = 16, round_bit = 32 };

  static std::uint64_t word(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }
  static double number_at(const std::uint64_t* w) noexcept { return std::bit_cast<double>(*w); }

  const record& record_of(std::uint32_t id) const noexcept {
    const std::size_t i = id - 1;
    return records_[i / record_chunk][i % record_chunk];
  }

  // Room for one more record, which becomes the next identifier's.
  record& next_record() {
    if (count_ % record_chunk == 0 && count_ / record_chunk == records_.size()) {
      records_.push_back(std::make_unique_for_overwrite<record[]>(record_chunk));
    }
    return records_[count_ / record_chunk][count_ % record_chunk];
  }

  // A circle as path_circle makes it on the empty path: a start at (x, y),
  // two half turns of radius r to (x', y) and back, and a close, with every
  // repeated number the same double.
  static bool circle_numbers(std::span<const segment> s, std::uint64_t out[4]) noexcept {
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

  static bool edge_numbers(std::span<const segment> s, std::uint64_t out[4]) noexcept {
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

  // Packs four numbers as multiples of a quarter, two to a word, when each
  // is one whose multiple fits in 32 bits. Times 4 is exact for every
  // double that does not overflow; a NaN or an infinity fails the range
  // test, and -0 becomes 0, its equal.
  static bool quarters(const std::uint64_t numbers[4], std::uint64_t out[2]) noexcept {
    std::uint64_t packed[4];
    for (int i = 0; i < 4; ++i) {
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
  static double quarter(const std::uint64_t n[2], int i) noexcept {
    const auto k = static_cast<std::int32_t>(static_cast<std::uint32_t>(n[i / 2] >> (32 * (i % 2))));
    return static_cast<double>(k) * 0.25;
  }

  void store(const path& p, std::uint32_t low_hash) {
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
  }

  // Whether `p` has the segments of the record, numbers compared as numbers
  // (so -0 equals 0 and a NaN equals nothing), whatever the shape it was
  // stored as.
  static bool same(const path& p, const record& r) noexcept {
    const std::span<const segment> s = p.segments();
    const auto kind = static_cast<shape>(r.head & 0xFF);
    if (kind == shape::general) return same(p, reinterpret_cast<const std::uint64_t*>(r.n[0]));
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
  std::uint64_t* reserve_words(std::size_t n) {
    if (chunks_.empty() || used_ + n > chunk_words_) {
      const std::size_t words = std::max(n, chunk_words_);
      chunks_.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(words));
      used_ = 0;
    }
    std::uint64_t* at = chunks_.back().get() + used_;
    used_ += n;
    return at;
  }

  const std::uint64_t* copy(const path& p) {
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
      unsigned char t = static_cast<unsigned char>(s.index());
      if (const auto* start = std::get_if<subpath_start>(&s)) {
        *n++ = word(start->at.x);
        *n++ = word(start->at.y);
      } else if (const auto* line = std::get_if<line_to>(&s)) {
        *n++ = word(line->to.x);
        *n++ = word(line->to.y);
      } else if (const auto* arc = std::get_if<arc_to>(&s)) {
        t |= (arc->large ? large_bit : 0) | (arc->clockwise ? clockwise_bit : 0);
        *n++ = word(arc->rx);
        if (word(arc->ry) == word(arc->rx)) {
          t |= round_bit;
        } else {
          *n++ = word(arc->ry);
        }
        if (word(arc->angle) == 0) {
          t |= zero_angle_bit;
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

  static std::size_t stored_numbers(const segment& s) noexcept {
    if (const auto* arc = std::get_if<arc_to>(&s)) {
      return 3 + (word(arc->ry) != word(arc->rx)) + (word(arc->angle) != 0);
    }
    return std::holds_alternative<close_subpath>(s) ? 0 : 2;
  }

  // Whether `p` has the segments of the copy at `c`, numbers compared as
  // numbers (so -0 equals 0 and a NaN equals nothing).
  static bool same(const path& p, const std::uint64_t* c) noexcept {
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
        if (!(arc->rx == rx && arc->ry == ry && arc->angle == angle && arc->to.x == x && arc->to.y == y)) {
          return false;
        }
      }
    }
    return true;
  }

  void rehash(std::size_t size) {
    slot_array old(size);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const slot& s : old) {
      if (s.id == 0) continue;
      const std::uint64_t h = (static_cast<std::uint64_t>(s.tag) << 32) | (record_of(s.id).head >> 32);
      std::size_t i = h & mask;
      while (slots_[i].id != 0) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  static constexpr std::size_t chunk_words_ = 1 << 16;
  // A zeroed array of slots. Lookups land anywhere in it, so a large one is
  // asked for in huge pages where the system offers them: with small pages
  // nearly every lookup in a table of millions would also miss the TLB.
  class slot_array {
   public:
    explicit slot_array(std::size_t n) : size_(n) {
      const std::size_t bytes = n * sizeof(slot);
      if (bytes >= huge_page) {
        data_ = static_cast<slot*>(std::aligned_alloc(huge_page, (bytes + huge_page - 1) / huge_page * huge_page));
#ifdef MADV_HUGEPAGE
        if (data_ != nullptr) ::madvise(data_, bytes, MADV_HUGEPAGE);
#endif
        if (data_ != nullptr) std::memset(static_cast<void*>(data_), 0, bytes);
      } else {
        data_ = static_cast<slot*>(std::calloc(n, sizeof(slot)));
      }
      if (data_ == nullptr) throw std::bad_alloc();
    }
    slot_array(const slot_array&) = delete;
    slot_array& operator=(const slot_array&) = delete;
    ~slot_array() { std::free(data_); }

    void swap(slot_array& other) noexcept {
      std::swap(data_, other.data_);
      std::swap(size_, other.size_);
    }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    slot& operator[](std::size_t i) noexcept { return data_[i]; }
    const slot& operator[](std::size_t i) const noexcept { return data_[i]; }
    slot* begin() noexcept { return data_; }
    slot* end() noexcept { return data_ + size_; }

   private:
    static constexpr std::size_t huge_page = std::size_t{2} << 20;
    slot* data_;
    std::size_t size_;
  };

  slot_array slots_;
  std::size_t count_ = 0;
  std::vector<std::unique_ptr<record[]>> records_;  // by identifier - 1, in chunks that are never moved
  std::vector<std::unique_ptr<std::uint64_t[]>> chunks_;
  std::size_t used_ = 0;
};

// ---------------------------------------------------------------- the writer

// 1 / sin(a / 2) for the miter angle a of the default outline; the top group
// states it, so outlines only write a limit when theirs differs.
const double default_miter_limit = 1.0 / std::sin(default_miter_angle / 2.0);

}  // namespace

namespace detail {

class svg_writer {
 public:
  // Room for the limit and one ordinary element past it, so that the buffer
  // does not grow in the steady state.
  svg_writer(byte_sink& sink, size size_mm, box view, std::size_t expected_paths)
      : sink_(sink), pending_(svg_pending_limit + 4096), view_(view) {
    table_.reserve(expected_paths);
    head(size_mm, view);
  }

  // A layer is written only when `held_layers` more have arrived, so that
  // the table slots of its paths, fetched from memory meanwhile, are at hand
  // by then: in a large drawing nearly every lookup lands on a slot not in
  // any cache.
  void add(const picture& layer) {
    prefetch_slots(layer);
    std::optional<picture>& oldest = held_[next_held_++ % held_.size()];
    if (oldest) body(*oldest);
    oldest = layer;
  }

  void finish() {
    for (std::size_t i = 0; i < held_.size(); ++i) {
      std::optional<picture>& oldest = held_[next_held_++ % held_.size()];
      if (oldest) body(*oldest);
      oldest.reset();
    }
    text("</g></svg>");
    sink_.write(pending_.view());
    pending_.clear();
  }

 private:
  // A number's bits and its text.
  struct known_number {
    std::uint64_t bits = 0;
    std::uint32_t size = 0;  // 0: unused
    char text[number_text_capacity];
  };
  static constexpr int known_number_bits = 7;

  // A look at the first few nodes of a layer, which is all of a drawing's.
  void prefetch_slots(const picture& layer) {
    const picture_node* seen[16];
    std::size_t count = 0;
    seen[count++] = &layer.node();
    for (std::size_t i = 0; i < count; ++i) {
      const picture_node* n = seen[i];
      if (const auto* b = n->kind() == picture_kind::blend ? static_cast<const blend_node*>(n) : nullptr) {
        if (count + 2 <= std::size(seen)) {
          seen[count++] = &b->bottom().node();
          seen[count++] = &b->top().node();
        }
      } else if (n->kind() == picture_kind::cut_path) {
        table_.prefetch(static_cast<const cut_path_node*>(n)->shape().hash());
      }
    }
  }

  void text(std::string_view s) { pending_.append(s); }

  // A drawing writes few distinct numbers per node (a circle's twelve are
  // three values besides its radius and 0), so the texts of recent numbers
  // are kept by their bits, each in the slot its bits hash to.
  const known_number& number_text_of(double v) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    known_number& k = known_numbers_[(bits * 0x9E3779B97F4A7C15u) >> (64 - known_number_bits)];
    if (k.size == 0 || k.bits != bits) {
      k.bits = bits;
      k.size = static_cast<std::uint32_t>(format_g(k.text, v) - k.text);
    }
    return k;
  }
  void number(double v) {
    const known_number& k = number_text_of(v);
    pending_.number_text(k.text, k.size);
  }
  void integer(long long v) { pending_.integer(v); }

  // An identifier is written once where it is defined and again by the use
  // elements that follow at once; and each new one is one more than the last.
  // So the text of the last one is kept, and the next is counted up from it.
  void identifier(std::uint32_t id) {
    known_number& k = id_text_;
    if (k.size == 0 || id != k.bits) {
      if (k.size != 0 && id == k.bits + 1) {
        increment_decimal(k);
      } else {
        k.size = static_cast<std::uint32_t>(format_d(k.text, id) - k.text);
      }
      k.bits = id;
    }
    pending_.number_text(k.text, k.size);
  }

  // The decimal text of k, one more. Not format_d: the text of the previous
  // identifier is at hand, and advancing it by one in place touches only its
  // trailing nines, where formatting anew converts every digit.
  static void increment_decimal(known_number& k) noexcept {
    std::size_t i = k.size;
    while (i > 0 && k.text[i - 1] == '9') k.text[--i] = '0';
    if (i > 0) {
      ++k.text[i - 1];
    } else {
      std::memmove(k.text + 1, k.text, k.size);
      k.text[0] = '1';
      ++k.size;
    }
  }

  // The points after which the pending text may be handed on.
  void checkpoint() {
    if (pending_.size() > svg_pending_limit) {
      sink_.write(pending_.view());
      pending_.clear();
    }
  }

  void head(size size_mm, box view) {
    text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:l=\"http://www.w3.org/1999/xlink\"");
    text(" version=\"1.1\" width=\"");
    number(size_mm.w);
    text("mm\" height=\"");
    number(size_mm.h);
    text("mm\" viewBox=\"0 0 ");
    number(size_mm.w);
    text(" ");
    number(size_mm.h);
    text("\" color-profile=\"auto\" color-interpolation=\"linearRGB\"");
    text(" color-interpolation-filters=\"linearRGB\">");

    // The one place where picture space, y up, meets the document, y down:
    // view.x goes to the left edge and view.y to the bottom edge.
    const double sx = size_mm.w / view.extent.w;
    const double sy = size_mm.h / view.extent.h;
    text("<g fill=\"none\" stroke-miterlimit=\"");
    number(default_miter_limit);
    text("\" transform=\"matrix(");
    number(sx);
    text(" 0 0 ");
    number(-sy);
    text(" ");
    number((-view.origin.x) * sx);
    text(" ");
    number(view.origin.y * sy + size_mm.h);
    text(")\">");
    checkpoint();
  }

  // The work stack holds draw items, each the node to write, and close
  // items, written as null. A close item's transform to restore is kept on a
  // stack of its own: closes are taken in the reverse order of the groups
  // that pushed them, so the two stacks stay in step, and a draw item is one
  // pointer. A nest a million deep costs these stacks, not the call stack.
  void body(const picture& root) {
    work_.push_back(&root.node());
    while (!work_.empty()) {
      const picture_node* item = work_.back();
      work_.pop_back();
      if (item == nullptr) {
        current_ = restore_.back();
        restore_.pop_back();
        text("</g>");
        continue;
      }
      switch (item->kind()) {
        case picture_kind::blend: {
          const auto& b = static_cast<const blend_node&>(*item);
          // Bottom is taken first, so it is written first, under top.
          work_.push_back(&b.top().node());
          work_.push_back(&b.bottom().node());
          break;
        }
        case picture_kind::moved:
          group(static_cast<const moved_node&>(*item));
          break;
        case picture_kind::solid:
          uncut_solid(static_cast<const solid_node&>(*item));
          break;
        case picture_kind::cut_path: {
          const auto& cut = static_cast<const cut_path_node&>(*item);
          const color& c = paint_of(cut.paint());  // refused before anything is written
          use(define(cut.shape()), cut.cut(), c);
          break;
        }
        case picture_kind::cut_text:
          text_element(static_cast<const cut_text_node&>(*item));
          break;
      }
    }
  }

  // A run of directly nested translations becomes one group.
  void group(const moved_node& outermost) {
    work_.push_back(nullptr);
    restore_.push_back(current_);
    text("<g transform=\"");
    const picture_node* inner = &outermost;
    while (inner->kind() == picture_kind::moved) {
      const auto& m = static_cast<const moved_node&>(*inner);
      text("translate(");
      number(m.by().x);
      text(" ");
      number(m.by().y);
      text(")");
      current_ = current_.translated(m.by());
      inner = &m.inner().node();
    }
    text("\">");
    checkpoint();
    work_.push_back(inner);
  }

  // A solid reached without a cut covers what the view shows: the bounding
  // box of the view's corners brought back into the current coordinates.
  void uncut_solid(const solid_node& s) {
    const affine back = current_.inverse();
    const double x = view_.origin.x;
    const double y = view_.origin.y;
    const double w = view_.extent.w;
    const double h = view_.extent.h;
    const point corners[] = {back.apply({x, y}), back.apply({x + w, y}), back.apply({x + w, y + h}),
                             back.apply({x, y + h})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const point& q : corners) {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
    const double rw = x1 - x0;
    const double rh = y1 - y0;
    path r = path_start(empty_path, {x0, y0});
    const segment sides[] = {line_to{{x0 + rw, y0}}, line_to{{x0 + rw, y0 + rh}}, line_to{{x0, y0 + rh}},
                             close_subpath{}};
    use(define(r.append(sides)), fill_rule::nonzero, s.paint());
  }

  static const color& paint_of(const picture& paint) {
    const auto* s = paint.get_if<solid_node>();
    if (s == nullptr) {
      throw std::invalid_argument("render_svg: a cut of anything but a solid cannot be written");
    }
    return s->paint();
  }

  // The identifier of the path's definition, writing the definition first
  // when this is the first time the path is seen.
  std::uint32_t define(const path& p) {
    // A path cut twice in a row (a drawing's disc and ring) is the same
    // array of segments; the copy held here keeps that array alive, so its
    // address cannot have been reused for another path.
    if (!p.empty() && p.segments().data() == last_path_.segments().data() && p.size() == last_path_.size()) {
      return last_id_;
    }
    const std::uint32_t fresh = next_id_;
    // A path found in the table equals one, so it holds no NaN.
    if (const std::uint32_t known = table_.find_or_add(p, fresh); known != 0) return remember(p, known, true);
    ++next_id_;
    text("<defs><path id=\"i");
    identifier(fresh);
    text("\" d=\"");
    const bool equals_itself = path_commands(p.segments());
    text("\"/></defs>");
    checkpoint();
    return remember(p, fresh, equals_itself);
  }

  // A path with a NaN equals nothing, not even itself, so it is never
  // remembered: each cut of it is defined anew.
  std::uint32_t remember(const path& p, std::uint32_t id, bool equals_itself) noexcept {
    last_path_ = equals_itself ? p : path{};
    last_id_ = id;
    return id;
  }

  // The longest text of one segment: "A ", five numbers, four blanks and
  // the flags.
  static constexpr std::size_t longest_command = 2 + 5 * number_text_capacity + 4 + 4;

  // Room is made for a block of segments at a time, so each piece is a plain
  // copy; a block, not the whole path, so that a path of millions of
  // segments costs the room its text takes, not that of its longest text.
  static constexpr std::size_t segments_per_block = 256;

  // Returns whether every number was equal to itself, that is not a NaN.
  bool path_commands(std::span<const segment> segments) {
    bool numbers = true;
    const auto put_number = [&](double v) {
      numbers = numbers && v == v;
      const known_number& k = number_text_of(v);
      pending_.put_number_text(k.text, k.size);
    };
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (i % segments_per_block == 0) {
        pending_.reserve(std::min(segments_per_block, segments.size() - i) * longest_command);
      }
      const segment& s = segments[i];
      if (const auto* start = std::get_if<subpath_start>(&s)) {
        pending_.put("M");
        put_number(start->at.x);
        pending_.put(" ");
        put_number(start->at.y);
      } else if (const auto* line = std::get_if<line_to>(&s)) {
        pending_.put("L");
        put_number(line->to.x);
        pending_.put(" ");
        put_number(line->to.y);
      } else if (const auto* arc = std::get_if<arc_to>(&s)) {
        pending_.put("A ");
        put_number(arc->rx);
        pending_.put(" ");
        put_number(arc->ry);
        pending_.put(" ");
        put_number(arc->angle * 57.29577951308232);
        pending_.put(arc->large ? " 1" : " 0");
        pending_.put(arc->clockwise ? " 0 " : " 1 ");
        put_number(arc->to.x);
        pending_.put(" ");
        put_number(arc->to.y);
      } else {
        pending_.put("Z");
      }
    }
    return numbers;
  }

  void use(std::uint32_t id, const area& cut, const color& c) {
    text("<use l:href=\"#i");
    identifier(id);
    // What follows the identifier depends on the cut and the colour alone,
    // and a drawing uses a handful of pairs, so the last few texts are kept.
    if (const std::string* tail = known_use_tail(cut, c)) {
      text(*tail);
    } else {
      const std::size_t from = pending_.size();
      text("\"");
      if (const outline* o = cut.stroke()) {
        outline_attributes(*o);
        paint("stroke", c);
      } else {
        if (cut.rule() == fill_rule::evenodd) text(" fill-rule=\"evenodd\"");
        paint("fill", c);
      }
      text("/>");
      known_use& k = known_uses_[next_use_++ % known_uses_.size()];
      k = {cut, c, std::string(pending_.view().substr(from))};
    }
    checkpoint();
  }

  const std::string* known_use_tail(const area& cut, const color& c) const noexcept {
    for (const known_use& k : known_uses_) {
      if (k.cut && same_area(*k.cut, cut) && same_color(k.paint, c)) return &k.tail;
    }
    return nullptr;
  }

  // The keys of the element caches are compared number by number as bits:
  // -0 equals 0 but is written "-0", and a cached text must be the one that
  // writing it anew would give.
  static bool same_bits(double a, double b) noexcept {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }

  static bool same_color(const color& a, const color& b) noexcept {
    return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b) && same_bits(a.a, b.a);
  }

  static bool same_outline(const outline& a, const outline& b) noexcept {
    if (!same_bits(a.width, b.width) || a.cap != b.cap || a.join != b.join ||
        !same_bits(a.miter_angle, b.miter_angle) || a.dashes.has_value() != b.dashes.has_value()) {
      return false;
    }
    if (!a.dashes) return true;
    const dash_pattern& x = *a.dashes;
    const dash_pattern& y = *b.dashes;
    return same_bits(x.offset, y.offset) &&
           std::equal(x.lengths.begin(), x.lengths.end(), y.lengths.begin(), y.lengths.end(), same_bits);
  }

  static bool same_area(const area& a, const area& b) noexcept {
    if (a.is_outline() != b.is_outline()) return false;
    if (!a.is_outline()) return a.rule() == b.rule();
    return a.stroke() == b.stroke() || same_outline(*a.stroke(), *b.stroke());
  }

  static bool same_font(const font& a, const font& b) noexcept {
    return a.slant() == b.slant() && a.weight() == b.weight() && same_bits(a.size(), b.size()) &&
           a.family() == b.family();
  }

  void text_element(const cut_text_node& cut) {
    const color& c = paint_of(cut.paint());
    const font& face = cut.face();
    // The start tag depends on the font, the cut and the colour alone; a
    // drawing sets every label alike.
    const known_text* head = nullptr;
    for (const known_text& k : known_texts_) {
      if (k.face && same_font(*k.face, face) && same_area(*k.cut, cut.cut()) && same_color(k.paint, c)) head = &k;
    }
    if (head != nullptr) {
      text(head->head);
    } else {
      const std::size_t from = pending_.size();
      text("<text transform=\"scale(1,-1)\" font-family=\"");
      append_escaped(pending_, face.family());
      text("\" font-style=\"");
      switch (face.slant()) {
        case font_slant::normal:
          text("normal");
          break;
        case font_slant::italic:
          text("italic");
          break;
        case font_slant::oblique:
          text("oblique");
          break;
      }
      text("\" font-weight=\"");
      integer(static_cast<long long>(face.weight()));
      text("\" font-size=\"");
      number(face.size());
      text("\" ");
      // The fill rule of a text cut has no attribute of its own.
      if (const outline* o = cut.cut().stroke()) {
        outline_attributes(*o);
        paint("stroke", c);
      } else {
        paint("fill", c);
      }
      text(">");
      known_text& k = known_texts_[next_text_++ % known_texts_.size()];
      k = {face, cut.cut(), c, std::string(pending_.view().substr(from))};
    }
    append_escaped(pending_, cut.text());
    text("</text>");
    checkpoint();
  }

  void outline_attributes(const outline& o) {
    if (o.width != 1.0) {
      text(" stroke-width=\"");
      number(o.width);
      text("\"");
    }
    if (o.cap == line_cap::round) text(" stroke-linecap=\"round\"");
    if (o.cap == line_cap::square) text(" stroke-linecap=\"square\"");
    if (o.join == line_join::round) text(" stroke-linejoin=\"round\"");
    if (o.join == line_join::bevel) text(" stroke-linejoin=\"bevel\"");
    if (o.miter_angle != default_miter_angle) {
      double a = std::clamp(o.miter_angle, 0.0, std::numbers::pi);
      // A zero angle would make the limit infinite; a twentieth of a degree
      // stands in for it.
      if (a == 0.0) a = 0.0008726646259971648;
      text(" stroke-miterlimit=\"");
      number(1.0 / std::sin(a / 2.0));
      text("\"");
    }
    if (o.dashes) {
      if (o.dashes->offset != 0.0) {
        text(" stroke-dashoffset=\"");
        number(o.dashes->offset);
        text("\"");
      }
      text(" stroke-dasharray=\"");
      bool first = true;
      for (const double length : o.dashes->lengths) {
        if (!first) text(",");
        first = false;
        number(length);
      }
      text("\"");
    }
  }

  void paint(std::string_view name, const color& c) {
    text(" ");
    text(name);
    text("=\"");
    text(color_text_of(c));
    text("\"");
    if (c.a != 1.0) {
      text(" ");
      text(name);
      text("-opacity=\"");
      number(c.a);
      text("\"");
    }
  }

  // Pictures reuse a handful of colours (a drawing alternates between three),
  // so the last few conversions are kept.
  std::string_view color_text_of(const color& c) {
    for (const known_color& k : known_colors_) {
      if (k.value == c) return k.text.view();
    }
    known_color& replaced = known_colors_[next_known_++ % known_colors_.size()];
    replaced = {c, hex_text(c)};
    return replaced.text.view();
  }

  struct known_color {
    color value;
    color_text text;
  };

  struct known_use {
    std::optional<area> cut;  // empty: unused
    color paint;
    std::string tail;
  };

  struct known_text {
    std::optional<font> face;  // empty: unused
    std::optional<area> cut;
    color paint;
    std::string head;
  };

  byte_sink& sink_;
  pending_text pending_;
  static constexpr std::size_t held_layers = 8;
  std::array<std::optional<picture>, held_layers> held_;
  std::size_t next_held_ = 0;
  box view_;
  affine current_{};
  std::vector<const picture_node*> work_;
  std::vector<affine> restore_;
  path_table table_;
  std::uint32_t next_id_ = 1;
  // Every entry starts as black with its own text, so none is ever unset.
  std::array<known_color, 4> known_colors_ = [] {
    const color black{0.0, 0.0, 0.0, 1.0};
    std::array<known_color, 4> entries;
    entries.fill({black, hex_text(black)});
    return entries;
  }();
  std::size_t next_known_ = 0;
  std::array<known_number, std::size_t{1} << known_number_bits> known_numbers_{};
  std::array<known_use, 4> known_uses_{};
  std::size_t next_use_ = 0;
  std::array<known_text, 2> known_texts_{};
  std::size_t next_text_ = 0;
  path last_path_;
  std::uint32_t last_id_ = 0;
  known_number id_text_{};
};

}  // namespace detail

svg_layer_writer::svg_layer_writer(byte_sink& sink, size size_mm, box view, std::size_t expected_paths)
    : writer_(std::make_unique<detail::svg_writer>(sink, size_mm, view, expected_paths)) {}

svg_layer_writer::~svg_layer_writer() = default;

void svg_layer_writer::add(const picture& layer) { writer_->add(layer); }

void svg_layer_writer::finish() { writer_->finish(); }

void render_svg(byte_sink& sink, size size_mm, box view, const picture& p) {
  svg_layer_writer writer(sink, size_mm, view);
  writer.add(p);
  writer.finish();
}

void render_svg(std::ostream& out, size size_mm, box view, const picture& p) {
  ostream_sink sink(out);
  render_svg(sink, size_mm, view, p);
}

std::string svg_document(size size_mm, box view, const picture& p) {
  std::string document;
  string_sink sink(document);
  render_svg(sink, size_mm, view, p);
  return document;
}

}  // namespace joinery::pictures
