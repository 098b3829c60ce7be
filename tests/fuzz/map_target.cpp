// The map against std::map, over four live versions, as the set target
// runs the set: each step an update by key (insert, insert_or_assign,
// update, erase, on a version as it is or handed over), the algebra of
// whole maps (union_with, inter, diff), cuts by position, builds from
// entries, look-ups, walks, map_values and comparisons, applied to the
// models too. Beside each map runs the set of its keys, made by the set
// operations that the map's update stands for, and the two must always have
// the same shape. After every step each version is checked against its
// model, the records alive are those the versions reach, and updates that
// change nothing return their input itself. A step may be made to fail at
// a chosen allocation of an entry's record, or at a chosen copy of a value.
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness.hpp"
#include "schemes.hpp"

namespace joinery::fuzzing {
namespace {

// Values grow by the functions below; they are kept short.
constexpr std::size_t longest_value = 40;

std::string bounded(std::string v) {
  if (v.size() > longest_value) v.resize(longest_value);
  return v;
}

struct injected {};  // what a value's copy made to fail throws

// A value: a string, mostly too long to be held inside the string, whose
// copy throws once `copies_left` reaches 0. It converts from and to the
// model's strings.
struct held_value {
  std::string text;
  static inline std::int64_t copies_left = -1;  // -1: none fails

  held_value() = default;
  held_value(std::string from) : text(std::move(from)) {}  // NOLINT: converts, as the model's values do
  held_value(const held_value& other) : text(other.text) {
    if (copies_left == 0) {
      copies_left = -1;
      throw injected{};
    }
    if (copies_left > 0) --copies_left;
  }
  held_value(held_value&&) noexcept = default;
  held_value& operator=(const held_value&) = default;
  held_value& operator=(held_value&&) noexcept = default;
  operator const std::string&() const noexcept { return text; }  // NOLINT: as above

  friend bool operator==(const held_value& a, const held_value& b) { return a.text == b.text; }
  friend bool operator==(const held_value& a, const std::string& b) { return a.text == b; }
  // Not by <=> on strings, which libc++ 14 lacks.
  friend std::strong_ordering operator<=>(const held_value& a, const held_value& b) {
    return a.text.compare(b.text) <=> 0;
  }
};

// An entry of the map against one of the model, whose key is const.
template <class Entry, class Wanted>
bool same_entry(const Entry& e, const Wanted& w) {
  return e.first == w.first && e.second == w.second;
}
constexpr auto entries_equal = [](const auto& e, const auto& w) { return same_entry(e, w); };

template <class Scheme>
class map_run {
  using entry_storage = counted_records<struct map_entry_records>;
  using key_storage = counted_records<struct map_key_records>;
  using map = typename Scheme::template map<int, held_value, entry_storage>;
  using keys = typename Scheme::template set<int, key_storage>;
  using entries = typename map::entries_type;
  using model = std::map<int, std::string>;

  struct version {
    map m;
    keys shape;  // the set of the keys, made by the matching set operations
    model want;
  };

 public:
  explicit map_run(input& in) : in_(in) {}

  void run() {
    for (int step = 0; step < 3000 && !in_.spent(); ++step) {
      std::uint8_t op = in_.byte();
      std::string failing;
      if (op >= 0xF0) {
        // The n-th allocation of an entry's record fails, or the n-th copy
        // of a value.
        const std::int64_t n = in_.byte();
        if ((op & 1) == 0) {
          entry_storage::allocations_left = n;
          failing = ", allocation " + std::to_string(n) + " fails";
        } else {
          held_value::copies_left = n;
          failing = ", copy " + std::to_string(n) + " fails";
        }
        op = in_.byte();
      }
      if (tracing()) trace("step " + std::to_string(step) + ": op " + std::to_string(op % 15) + failing);
      handed_over_ = slots;
      try {
        one_step(op);
      } catch (const std::bad_alloc&) {
        after_failure();
      } catch (const injected&) {
        after_failure();
      }
      entry_storage::allocations_left = -1;
      held_value::copies_left = -1;
      check_all();
    }
    for (version& v : v_) v = version{};
    require(entry_storage::live == base_entries_ && key_storage::live == base_keys_, "records leaked");
  }

 private:
  static constexpr std::size_t slots = 4;

  int key() { return static_cast<std::int8_t>(in_.byte()); }
  std::size_t slot() { return in_.below(slots); }
  // Short values mostly, and some too long to be held inside the string.
  std::string value() {
    const std::uint8_t b = in_.byte();
    return std::string(b % 24, static_cast<char>('a' + b % 26));
  }
  std::vector<std::pair<int, std::string>> given_entries() {
    std::vector<std::pair<int, std::string>> es(in_.below(49));
    for (auto& [k, v] : es) {
      k = key();
      v = value();
    }
    return es;
  }

  static bool less_entry(const typename map::value_type& a, const typename map::value_type& b) {
    return a.first < b.first;
  }

  void check(const version& v, const std::string& what) {
    const std::string f = tree_fault<Scheme>(v.m.entries(), true, less_entry, scratch_);
    require(f.empty(), what + ": " + f);
    require(v.m.size() == v.want.size(),
            what + ": size " + std::to_string(v.m.size()) + ", not " + std::to_string(v.want.size()));
    require(std::equal(scratch_.begin(), scratch_.end(), v.want.begin(), v.want.end(), entries_equal),
            what + ": entries differ from the model");
    require(same_shape(v.m.entries(), v.shape), what + ": not the shape of the set of its keys");
  }

  // Whether the tree of entries and the set of keys have one shape, node for
  // node.
  static bool same_shape(const entries& e, const keys& k) {
    std::vector<std::pair<const entries*, const keys*>> pending{{&e, &k}};
    while (!pending.empty()) {
      const auto [x, y] = pending.back();
      pending.pop_back();
      if (x->empty() != y->empty()) return false;
      if (x->empty()) continue;
      if ((*x)->key.first != (*y)->key) return false;
      pending.emplace_back(&(*x)->left, &(*y)->left);
      pending.emplace_back(&(*x)->right, &(*y)->right);
    }
    return true;
  }

  void check_all() {
    reachable_records<entries> reach;
    reachable_records<keys> reach_keys;
    for (std::size_t i = 0; i < slots; ++i) {
      check(v_[i], "version " + std::to_string(i));
      reach.add(v_[i].m.entries());
      reach_keys.add(v_[i].shape);
    }
    require(static_cast<std::int64_t>(reach.count()) == entry_storage::live - base_entries_,
            "records alive: " + std::to_string(entry_storage::live - base_entries_) +
                ", reachable: " + std::to_string(reach.count()));
    require(static_cast<std::int64_t>(reach_keys.count()) == key_storage::live - base_keys_,
            "key records alive are not those reachable");
  }

  void after_failure() {
    if (handed_over_ < slots && v_[handed_over_].m.empty()) {
      v_[handed_over_].want.clear();
      v_[handed_over_].shape = keys{};
    }
  }

  void put(std::size_t to, map m, keys shape, model want) {
    v_[to].m = std::move(m);
    v_[to].shape = std::move(shape);
    v_[to].want = std::move(want);
  }

  static void same(const map& result, const map& input, const std::string& what) {
    require(result.entries().get() == input.entries().get(), what + " returned a new map where nothing changed");
  }

  void one_step(std::uint8_t op) {
    switch (op % 15) {
      case 0:
        return insert();
      case 1:
        return insert_or_assign();
      case 2:
        return update();
      case 3:
        return erase();
      case 4:
        return union_with_();
      case 5:
        return inter_or_diff(true);
      case 6:
        return inter_or_diff(false);
      case 7:
        return cut();
      case 8:
        return build();
      case 9:
        return look_ups();
      case 10:
        return walks();
      case 11:
        return mapped();
      case 12:
        return comparisons();
      case 13:
        return copy();
      default:
        return erase_many();
    }
  }

  // The version an update by key reads, and, when it is handed over, the
  // map moved out of it.
  std::size_t updated_slot(bool& handed) {
    handed = in_.flag();
    const std::size_t a = slot();
    if (handed) handed_over_ = a;
    return a;
  }
  std::size_t result_slot(bool handed, std::size_t a) { return handed ? a : slot(); }

  void insert() {
    bool handed = false;
    const std::size_t a = updated_slot(handed);
    const int k = key();
    const std::string x = value();
    const bool present = v_[a].want.count(k) != 0;
    model want = v_[a].want;
    want.emplace(k, x);
    const auto* before = v_[a].m.entries().get();
    map m = handed ? std::move(v_[a].m).insert(k, x) : v_[a].m.insert(k, x);
    if (present) require(m.entries().get() == before, "insert of a present key returned a new map");
    keys shape = add(k, v_[a].shape);
    put(result_slot(handed, a), std::move(m), std::move(shape), std::move(want));
  }

  void insert_or_assign() {
    bool handed = false;
    const std::size_t a = updated_slot(handed);
    const int k = key();
    const std::string x = value();
    model want = v_[a].want;
    want.insert_or_assign(k, x);
    const auto* before = v_[a].m.entries().get();
    map m = handed ? std::move(v_[a].m).insert_or_assign(k, x) : v_[a].m.insert_or_assign(k, x);
    // (A map handed over may have its root's storage reused.)
    if (before != nullptr && !handed) require(m.entries().get() != before, "insert_or_assign returned the map itself");
    keys shape = add(k, v_[a].shape);
    put(result_slot(handed, a), std::move(m), std::move(shape), std::move(want));
  }

  void update() {
    bool handed = false;
    const std::size_t a = updated_slot(handed);
    const int k = key();
    const char mark = static_cast<char>('A' + in_.below(26));
    const auto f = [mark](const std::string& v) { return bounded(v + mark); };
    model want = v_[a].want;
    want[k] = f(want[k]);
    int calls = 0;
    const auto counted = [&](const std::string& v) {
      ++calls;
      return f(v);
    };
    map m = handed ? std::move(v_[a].m).update(k, counted) : v_[a].m.update(k, counted);
    require(calls == 1, "update called its function " + std::to_string(calls) + " times");
    keys shape = add(k, v_[a].shape);
    put(result_slot(handed, a), std::move(m), std::move(shape), std::move(want));
  }

  void erase() {
    bool handed = false;
    const std::size_t a = updated_slot(handed);
    const int k = key();
    const bool present = v_[a].want.count(k) != 0;
    model want = v_[a].want;
    want.erase(k);
    const auto* before = v_[a].m.entries().get();
    map m = handed ? std::move(v_[a].m).erase(k) : v_[a].m.erase(k);
    if (!present) require(m.entries().get() == before, "erase of an absent key returned a new map");
    keys shape = remove(k, v_[a].shape);
    put(result_slot(handed, a), std::move(m), std::move(shape), std::move(want));
  }

  // The values of a key in both: f(value in the first, value in the second).
  void union_with_() {
    const std::size_t a = slot();
    const std::size_t b = slot();
    const model& x = v_[a].want;
    const model& y = v_[b].want;
    const auto f = [](const std::string& p, const std::string& q) { return bounded(p + "+" + q); };
    model want = y;
    std::size_t both = 0;
    for (const auto& [k, v] : x) {
      const auto it = want.find(k);
      if (it == want.end()) {
        want.emplace(k, v);
      } else {
        it->second = f(v, it->second);
        ++both;
      }
    }
    std::size_t calls = 0;
    map m = union_with(
        [&](const std::string& p, const std::string& q) {
          ++calls;
          return f(p, q);
        },
        v_[a].m, v_[b].m);
    require(calls == both, "union_with called its function wrongly often");
    if (y.empty()) same(m, v_[a].m, "union_with of the empty map");
    if (x.empty()) same(m, v_[b].m, "union_with with the empty map");
    keys shape = union_(v_[a].shape, v_[b].shape);
    put(slot(), std::move(m), std::move(shape), std::move(want));
  }

  // inter keeps the second map's entries; diff the first's.
  void inter_or_diff(bool intersect) {
    const std::size_t a = slot();
    const std::size_t b = slot();
    const model& x = v_[a].want;
    const model& y = v_[b].want;
    model want;
    if (intersect) {
      for (const auto& [k, v] : y) {
        if (x.count(k) != 0) want.emplace(k, v);
      }
    } else {
      for (const auto& [k, v] : x) {
        if (y.count(k) == 0) want.emplace(k, v);
      }
    }
    map m = intersect ? inter(v_[a].m, v_[b].m) : diff(v_[a].m, v_[b].m);
    if (!intersect && y.empty()) same(m, v_[a].m, "diff with the empty map");
    keys shape = intersect ? inter(v_[a].shape, v_[b].shape) : diff(v_[a].shape, v_[b].shape);
    put(slot(), std::move(m), std::move(shape), std::move(want));
  }

  void cut() {
    const std::uint8_t how = in_.byte();
    const std::size_t a = slot();
    const std::size_t n = v_[a].want.size();
    const std::size_t i = in_.below(n + 3);
    const auto at = std::next(v_[a].want.begin(), static_cast<std::ptrdiff_t>(std::min(i, n)));
    model front(v_[a].want.begin(), at);
    model back(at, v_[a].want.end());
    const std::size_t lo = slot();
    std::size_t hi = slot();
    if (hi == lo) hi = (lo + 1) % slots;
    const map whole = v_[a].m;
    auto [kf, kb] = v_[a].shape.split_at(i);
    switch (how % 3) {
      case 0: {
        auto [f, b] = v_[a].m.split_at(i);
        if (i == 0) same(b, whole, "split_at(0)");
        if (i >= n) same(f, whole, "split_at past the end");
        put(lo, std::move(f), std::move(kf), std::move(front));
        put(hi, std::move(b), std::move(kb), std::move(back));
        return;
      }
      case 1:
        put(lo, v_[a].m.take(i), std::move(kf), std::move(front));
        return;
      default:
        put(hi, v_[a].m.drop(i), std::move(kb), std::move(back));
        return;
    }
  }

  // The range constructor: of entries with one key, the first is kept.
  void build() {
    const std::uint8_t how = in_.byte();
    auto es = given_entries();
    if ((how & 1) != 0) std::stable_sort(es.begin(), es.end(), [](auto& p, auto& q) { return p.first < q.first; });
    model want;
    std::vector<int> ks;
    for (const auto& [k, v] : es) {
      want.emplace(k, v);
      ks.push_back(k);
    }
    map m;
    if ((how & 2) != 0) {
      // Entries moved in.
      auto moved = es;
      m = map(std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    } else {
      m = map(es.begin(), es.end());
    }
    put(slot(), std::move(m), keys(ks.begin(), ks.end()), std::move(want));
  }

  void look_ups() {
    const int k = key();
    const int hi = key();
    const version& a = v_[slot()];
    const map& m = a.m;
    const model& want = a.want;
    const auto found = want.find(k);
    require(m.contains(k) == (found != want.end()) && m.count(k) == want.count(k), "contains or count wrong");
    const auto it = m.find(k);
    require((it == m.end()) == (found == want.end()), "find wrong");
    if (found != want.end()) {
      require(same_entry(*it, *found), "find gave another entry");
      require(m.at(k) == found->second, "at gave another value");
    } else {
      bool refused = false;
      try {
        (void)m.at(k);
      } catch (const std::out_of_range&) {
        refused = true;
      }
      require(refused, "at of an absent key did not throw");
    }
    const auto lower = m.lower_bound(k);
    const auto upper = m.upper_bound(k);
    require((lower == m.end()) == (want.lower_bound(k) == want.end()), "lower_bound wrong");
    if (lower != m.end()) require(same_entry(*lower, *want.lower_bound(k)), "lower_bound gave another entry");
    require((upper == m.end()) == (want.upper_bound(k) == want.end()), "upper_bound wrong");
    if (upper != m.end()) require(same_entry(*upper, *want.upper_bound(k)), "upper_bound gave another entry");
    const auto [first, last] = m.equal_range(k);
    require(std::distance(first, last) == static_cast<std::ptrdiff_t>(want.count(k)), "equal_range wrong");
    require(m.rank(k) == static_cast<std::size_t>(std::distance(want.begin(), want.lower_bound(k))), "rank wrong");
    const std::size_t i = in_.below(want.size() + 2);
    if (i < want.size()) {
      require(same_entry(m.nth(i), *std::next(want.begin(), static_cast<std::ptrdiff_t>(i))), "nth wrong");
    }
    const auto from = want.lower_bound(k);
    const auto to = hi > k ? want.lower_bound(hi) : from;
    const std::vector<std::pair<const int, std::string>> within(from, to);
    require(m.count_range(k, hi) == within.size(), "count_range wrong");
    const auto view = m.range(k, hi);
    require(view.size() == within.size(), "range size wrong");
    require(std::equal(view.begin(), view.end(), within.begin(), within.end(), entries_equal), "range entries wrong");
    if (!want.empty()) {
      require(same_entry(m.min(), *want.begin()) && same_entry(m.max(), *want.rbegin()), "min or max wrong");
    }
  }

  void walks() {
    const version& a = v_[slot()];
    require(std::equal(a.m.begin(), a.m.end(), a.want.begin(), a.want.end(), entries_equal), "forward iteration wrong");
    require(std::equal(a.m.rbegin(), a.m.rend(), a.want.rbegin(), a.want.rend(), entries_equal),
            "reverse iteration wrong");
    const auto step = [](int k, const std::string& v, std::string acc) {
      return bounded(acc + std::to_string(k) + v.substr(0, 1));
    };
    std::string want;
    for (const auto& [k, v] : a.want) want = step(k, v, std::move(want));
    require(fold(step, a.m, std::string()) == want, "fold wrong");
  }

  // map_values makes every record anew, in the same shape.
  void mapped() {
    const std::size_t a = slot();
    const char mark = static_cast<char>('a' + in_.below(26));
    const auto f = [mark](const held_value& v) { return held_value(bounded(mark + v.text)); };
    model want;
    for (const auto& [k, v] : v_[a].want) want.emplace(k, f(v));
    map m = map_values(f, v_[a].m);
    reachable_records<entries> old;
    old.add(v_[a].m.entries());
    reachable_records<entries> both = old;
    both.add(m.entries());
    require(both.count() == old.count() + m.size(), "map_values shares records with its input");
    put(slot(), std::move(m), v_[a].shape, std::move(want));
  }

  void comparisons() {
    const version& a = v_[slot()];
    const version& b = v_[slot()];
    require((a.m == b.m) == (a.want == b.want), "== wrong");
    // The model's order by <, which every standard library has for maps.
    require((a.m < b.m) == (a.want < b.want) && (a.m > b.m) == (a.want > b.want), "<=> wrong");
    if constexpr (requires { std::hash<map>{}(a.m); }) {
      if (a.want == b.want) require(std::hash<map>{}(a.m) == std::hash<map>{}(b.m), "equal maps hash apart");
    }
  }

  void copy() {
    const std::uint8_t how = in_.byte();
    const std::size_t a = slot();
    const std::size_t b = slot();
    if ((how & 1) == 0) {
      v_[b] = v_[a];
      require(v_[b].m.entries().get() == v_[a].m.entries().get(), "a copy is not the same map");
    } else if (a != b) {
      v_[b] = std::move(v_[a]);
      require(v_[a].m.empty(), "a moved-from map is not empty");
      v_[a] = version{};
    }
  }

  // Several keys erased from a map handed over, one after another.
  void erase_many() {
    const std::size_t a = slot();
    handed_over_ = a;
    const std::size_t n = in_.below(9);
    for (std::size_t i = 0; i < n; ++i) {
      const int k = key();
      model want = v_[a].want;
      want.erase(k);
      map m = std::move(v_[a].m).erase(k);
      keys shape = remove(k, v_[a].shape);
      put(a, std::move(m), std::move(shape), std::move(want));
    }
  }

  input& in_;
  std::array<version, slots> v_;
  std::size_t handed_over_ = slots;
  std::int64_t base_entries_ = entry_storage::live;
  std::int64_t base_keys_ = key_storage::live;
  std::vector<typename map::value_type> scratch_;
};

}  // namespace
}  // namespace joinery::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  joinery::fuzzing::input in(data, size);
  joinery::fuzzing::with_scheme(in.byte(), [&]<class Scheme>() { joinery::fuzzing::map_run<Scheme>(in).run(); });
  return 0;
}
