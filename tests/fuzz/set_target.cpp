// The set against std::set, over four live versions. The input is a run of
// steps, each an operation on versions that it picks: the single-key
// updates, the set algebra, splits, partitions, builds from ranges, the
// container's members and the transient, each given a version as it is or
// handed over with std::move, and copies and moves of whole versions. Each
// step is applied to the models too; after it every live version is checked
// against its model (keys, size, order, stored sizes, balance), and the
// records alive are exactly those the versions reach. An update that
// changes nothing must return its input itself. A step may be made to fail
// at a chosen allocation: then every version is as it was, but for one
// handed over, which may be left empty.
//
// The keys are integers, or strings long enough to live on the heap (so
// that a key moved out of a record another version still holds shows)
// whose copy can be made to throw; the models hold the numbers the keys
// are made of, in the same order.
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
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

struct injected {};  // what a key's copy made to fail throws

// A key held on the heap, whose copy throws once `copies_left` reaches 0.
// Its text is zero-padded from an offset, so that keys order as their
// numbers do.
struct fragile {
  std::string text;
  static inline std::int64_t copies_left = -1;  // -1: none fails

  explicit fragile(int n) {
    const std::string digits = std::to_string(n + 100000);
    text = "key " + std::string(7 - digits.size(), '0') + digits + ", kept on the heap";
  }
  fragile(const fragile& other) : text(other.text) {
    if (copies_left == 0) {
      copies_left = -1;
      throw injected{};
    }
    if (copies_left > 0) --copies_left;
  }
  fragile(fragile&&) noexcept = default;
  fragile& operator=(const fragile&) = default;
  fragile& operator=(fragile&&) noexcept = default;
  [[nodiscard]] int number() const { return std::stoi(text.substr(4, 7)) - 100000; }
  // Not by <=> on strings, which libc++ 14 lacks.
  friend std::strong_ordering operator<=>(const fragile& a, const fragile& b) { return a.text.compare(b.text) <=> 0; }
  friend bool operator==(const fragile& a, const fragile& b) { return a.text == b.text; }
};

}  // namespace
}  // namespace joinery::fuzzing

// Treaps take their priorities from the keys' hashes.
template <>
struct std::hash<joinery::fuzzing::fragile> {
  std::size_t operator()(const joinery::fuzzing::fragile& k) const noexcept { return std::hash<std::string>{}(k.text); }
};

namespace joinery::fuzzing {
namespace {

// How each kind of key is made from a number and gives it back.
template <class Key>
struct key_kind;
template <>
struct key_kind<int> {
  static int make(int n) { return n; }
  static int number(int k) { return k; }
};
template <>
struct key_kind<fragile> {
  static fragile make(int n) { return fragile(n); }
  static int number(const fragile& k) { return k.number(); }
};

// An input iterator over a vector: one pass, as a stream gives keys.
template <class Key>
class one_pass {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = Key;
  using difference_type = std::ptrdiff_t;
  using pointer = const Key*;
  using reference = const Key&;

  explicit one_pass(const Key* at) noexcept : at_(at) {}
  const Key& operator*() const noexcept { return *at_; }
  one_pass& operator++() noexcept {
    ++at_;
    return *this;
  }
  one_pass operator++(int) noexcept {
    one_pass was = *this;
    ++at_;
    return was;
  }
  friend bool operator==(const one_pass&, const one_pass&) = default;

 private:
  const Key* at_;
};

template <class Scheme, class Key>
class set_run {
  using storage = counted_records<struct set_records>;
  using set = typename Scheme::template set<Key, storage>;
  using model = std::set<int>;
  using kind = key_kind<Key>;

  struct version {
    set kept;
    model keys;
    bool balanced = true;  // false once made with node from trees out of balance
  };

 public:
  explicit set_run(input& in) : in_(in) {}

  void run() {
    const std::int64_t live_before = storage::live;
    for (int step = 0; step < 3000 && !in_.spent(); ++step) {
      std::uint8_t op = in_.byte();
      std::string failing;
      if (op >= 0xF0) {
        // The n-th allocation of a record fails, or the n-th copy of a key.
        const std::int64_t n = in_.byte();
        if ((op & 1) == 0) {
          storage::allocations_left = n;
          failing = ", allocation " + std::to_string(n) + " fails";
        } else {
          fragile::copies_left = n;
          failing = ", copy " + std::to_string(n) + " fails";
        }
        op = in_.byte();
      }
      if (tracing()) trace("step " + std::to_string(step) + ": op " + std::to_string(op % 22) + failing);
      handed_over_ = slots;
      try {
        one_step(op);
      } catch (const std::bad_alloc&) {
        after_failure();
      } catch (const injected&) {
        after_failure();
      } catch (const Failure&) {
        // The AVL join refuses some trees out of balance.
        require(!all_balanced(), "Failure raised on balanced trees");
        after_failure();
      }
      storage::allocations_left = -1;
      fragile::copies_left = -1;
      check_all();
    }
    for (version& v : v_) v.kept = set{};
    require(storage::live == live_before, "records leaked: " + std::to_string(storage::live - live_before));
  }

 private:
  static constexpr std::size_t slots = 4;

  // A key's number; the key is kind::make of it.
  int number() { return static_cast<std::int8_t>(in_.byte()); }
  std::size_t slot() { return in_.below(slots); }
  std::vector<int> numbers() {
    std::vector<int> ns(in_.below(65));
    for (int& n : ns) n = number();
    return ns;
  }
  static std::vector<Key> keys_of(const std::vector<int>& ns) {
    std::vector<Key> ks;
    ks.reserve(ns.size());
    for (const int n : ns) ks.push_back(kind::make(n));
    return ks;
  }
  // Whether keys of the tree are the numbers of the model, in order.
  template <class Keys, class Numbers>
  static bool same_keys(const Keys& keys, const Numbers& numbers) {
    return std::equal(keys.begin(), keys.end(), numbers.begin(), numbers.end(),
                      [](const Key& k, int n) { return kind::number(k) == n; });
  }

  bool all_balanced() const {
    return std::all_of(v_.begin(), v_.end(), [](const version& v) { return v.balanced; });
  }

  void check(const set& t, const model& m, bool balanced, const std::string& what) {
    const std::string f = tree_fault<Scheme>(t, balanced, std::less<Key>{}, scratch_);
    require(f.empty(), what + ": " + f);
    require(t.size() == m.size(), what + ": size " + std::to_string(t.size()) + ", not " + std::to_string(m.size()));
    require(t.empty() == m.empty(), what + ": empty() wrong");
    require(same_keys(scratch_, m), what + ": keys differ from the model");
  }

  void check_all() {
    reachable_records<set> reach;
    for (std::size_t i = 0; i < slots; ++i) {
      check(v_[i].kept, v_[i].keys, v_[i].balanced, "version " + std::to_string(i));
      reach.add(v_[i].kept);
    }
    require(static_cast<std::int64_t>(reach.count()) == storage::live - base_live_,
            "records alive: " + std::to_string(storage::live - base_live_) +
                ", reachable: " + std::to_string(reach.count()));
  }

  // After a failed step: the version handed over may be left empty, and
  // every other is checked as it was.
  void after_failure() {
    if (handed_over_ < slots && v_[handed_over_].kept.empty()) {
      v_[handed_over_].keys.clear();
      v_[handed_over_].balanced = true;
    }
  }

  void put(std::size_t to, set t, model m, bool balanced) {
    v_[to].kept = std::move(t);
    v_[to].keys = std::move(m);
    v_[to].balanced = balanced;
  }

  static void same(const set& result, const set& input, const std::string& what) {
    require(result.get() == input.get(), what + " returned a new tree where nothing changed");
  }

  void one_step(std::uint8_t op) {
    switch (op % 22) {
      case 0:
        return add_or_remove(true, false);
      case 1:
        return add_or_remove(true, true);
      case 2:
        return add_or_remove(false, false);
      case 3:
        return add_or_remove(false, true);
      case 4:
        return members();
      case 5:
        return algebra(0);
      case 6:
        return algebra(1);
      case 7:
        return algebra(2);
      case 8:
        return split_by_key();
      case 9:
        return split_by_position();
      case 10:
        return partition_by();
      case 11:
        return build();
      case 12:
        return build_span();
      case 13:
        return many();
      case 14:
        return copy_or_move();
      case 15:
        return transient();
      case 16:
        return joins();
      case 17:
        return look_ups();
      case 18:
        return walks();
      case 19:
        return comparisons();
      case 20:
        return make_node();
      default:
        return chain();
    }
  }

  void add_or_remove(bool adding, bool handed) {
    const int n = number();
    const Key k = kind::make(n);
    const std::size_t a = slot();
    const bool present = v_[a].keys.count(n) != 0;
    model m = v_[a].keys;
    if (adding) {
      m.insert(n);
    } else {
      m.erase(n);
    }
    const char* what = adding ? "add" : "remove";
    if (handed) {
      // t = add(k, std::move(t)): the version is consumed and replaced.
      const auto* before = v_[a].kept.get();
      handed_over_ = a;
      set t = adding ? add(k, std::move(v_[a].kept)) : remove(k, std::move(v_[a].kept));
      if (adding == present) require(t.get() == before, std::string(what) + " handed over returned a new tree");
      put(a, std::move(t), std::move(m), v_[a].balanced);
      return;
    }
    const std::size_t to = slot();
    set t = adding ? add(k, v_[a].kept) : remove(k, v_[a].kept);
    if (adding == present) same(t, v_[a].kept, what);
    put(to, std::move(t), std::move(m), v_[a].balanced);
  }

  // insert and erase by member, on a version as it is or handed over.
  void members() {
    const std::uint8_t how = in_.byte();
    const int n = number();
    const Key k = kind::make(n);
    const std::size_t a = slot();
    const bool adding = (how & 1) != 0;
    const bool present = v_[a].keys.count(n) != 0;
    model m = v_[a].keys;
    if (adding) {
      m.insert(n);
    } else {
      m.erase(n);
    }
    const auto* before = v_[a].kept.get();
    set t;
    if ((how & 2) != 0) {
      handed_over_ = a;
      t = adding ? std::move(v_[a].kept).insert(k) : std::move(v_[a].kept).erase(k);
    } else {
      t = adding ? v_[a].kept.insert(k) : v_[a].kept.erase(k);
    }
    if (adding == present) require(t.get() == before, "insert or erase returned a new tree where nothing changed");
    put((how & 2) != 0 ? a : slot(), std::move(t), std::move(m), v_[a].balanced);
  }

  void algebra(int which) {
    const std::size_t a = slot();
    const std::size_t b = slot();
    const std::size_t to = slot();
    const model& x = v_[a].keys;
    const model& y = v_[b].keys;
    model m;
    set t;
    if (which == 0) {
      std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::inserter(m, m.end()));
      t = union_(v_[a].kept, v_[b].kept);
      if (y.empty()) same(t, v_[a].kept, "union with the empty set");
      if (x.empty()) same(t, v_[b].kept, "union of the empty set");
    } else if (which == 1) {
      std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::inserter(m, m.end()));
      t = inter(v_[a].kept, v_[b].kept);
    } else {
      std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::inserter(m, m.end()));
      t = diff(v_[a].kept, v_[b].kept);
      if (y.empty()) same(t, v_[a].kept, "diff with the empty set");
    }
    put(to, std::move(t), std::move(m), v_[a].balanced && v_[b].balanced);
  }

  void split_by_key() {
    const bool handed = in_.flag();
    const int n = number();
    const Key k = kind::make(n);
    const std::size_t a = slot();
    const std::size_t lo = slot();
    std::size_t hi = slot();
    if (hi == lo) hi = (lo + 1) % slots;
    const model& m = v_[a].keys;
    model below(m.begin(), m.lower_bound(n));
    model above(m.upper_bound(n), m.end());
    const bool present = m.count(n) != 0;
    const bool balanced = v_[a].balanced;
    decltype(split(Scheme::join, v_[a].kept, k)) parts;
    if (handed) {
      handed_over_ = a;
      parts = split(Scheme::join, std::move(v_[a].kept), k);
    } else {
      parts = split(Scheme::join, v_[a].kept, k);
    }
    require(parts.found == present, "split found a key wrongly");
    if (handed && a != lo && a != hi) put(a, set{}, model{}, true);
    put(lo, std::move(parts.left), std::move(below), balanced);
    put(hi, std::move(parts.right), std::move(above), balanced);
  }

  // split_at, take and drop by member, and split_at_gen on a version handed
  // over.
  void split_by_position() {
    const std::uint8_t how = in_.byte();
    const std::size_t a = slot();
    const std::size_t n = v_[a].keys.size();
    const std::size_t i = in_.below(n + 3);
    const auto cut = std::next(v_[a].keys.begin(), static_cast<std::ptrdiff_t>(std::min(i, n)));
    model front(v_[a].keys.begin(), cut);
    model back(cut, v_[a].keys.end());
    const std::size_t lo = slot();
    std::size_t hi = slot();
    if (hi == lo) hi = (lo + 1) % slots;
    const bool balanced = v_[a].balanced;
    const set whole = v_[a].kept;
    switch (how % 4) {
      case 0: {
        auto [f, b] = v_[a].kept.split_at(i);
        if (i == 0) same(b, whole, "split_at(0)");
        if (i >= n) same(f, whole, "split_at past the end");
        put(lo, std::move(f), std::move(front), balanced);
        put(hi, std::move(b), std::move(back), balanced);
        return;
      }
      case 1: {
        set f = v_[a].kept.take(i);
        if (i >= n) same(f, whole, "take of all the keys");
        put(lo, std::move(f), std::move(front), balanced);
        return;
      }
      case 2: {
        set b = v_[a].kept.drop(i);
        if (i == 0) same(b, whole, "drop(0)");
        put(hi, std::move(b), std::move(back), balanced);
        return;
      }
      default: {
        handed_over_ = a;
        auto [f, b] = split_at_gen(Scheme::join, std::move(v_[a].kept), i);
        if (a != lo && a != hi) put(a, set{}, model{}, true);
        put(lo, std::move(f), std::move(front), balanced);
        put(hi, std::move(b), std::move(back), balanced);
        return;
      }
    }
  }

  void partition_by() {
    const int modulus = 1 + static_cast<int>(in_.below(8));
    const int residue = static_cast<int>(in_.below(static_cast<std::size_t>(modulus)));
    const std::size_t a = slot();
    const std::size_t yes = slot();
    std::size_t no = slot();
    if (no == yes) no = (yes + 1) % slots;
    const auto test = [=](int n) { return ((n % modulus) + modulus) % modulus == residue; };
    model passed;
    model failed;
    for (const int n : v_[a].keys) (test(n) ? passed : failed).insert(n);
    int calls = 0;
    auto [p, f] = partition(
        [&](const Key& k) {
          ++calls;
          return test(kind::number(k));
        },
        v_[a].kept);
    require(static_cast<std::size_t>(calls) == v_[a].keys.size(), "partition called its predicate wrongly often");
    put(yes, std::move(p), std::move(passed), true);
    put(no, std::move(f), std::move(failed), true);
  }

  // The range constructors: keys as given (any order, repeats), sorted,
  // through a one-pass iterator, or a braced list.
  void build() {
    const std::uint8_t how = in_.byte();
    std::vector<int> ns = numbers();
    if ((how & 1) != 0) std::sort(ns.begin(), ns.end());
    const model m(ns.begin(), ns.end());
    const std::vector<Key> ks = keys_of(ns);
    set t;
    switch ((how >> 1) % 3) {
      case 0:
        t = set(ks.begin(), ks.end());
        break;
      case 1:
        t = set(one_pass<Key>(ks.data()), one_pass<Key>(ks.data() + ks.size()));
        break;
      default:
        if (ks.size() >= 3) {
          t = set{ks[0], ks[1], ks[2]};
          put(slot(), std::move(t), model{ns[0], ns[1], ns[2]}, true);
        }
        return;
    }
    put(slot(), std::move(t), m, true);
  }

  // Many keys at once: a run of keys with a stride, ascending or not.
  void build_span() {
    const int first = number();
    const int count = in_.byte();
    const int stride = 1 + static_cast<int>(in_.below(4));
    const bool descending = in_.flag();
    std::vector<int> ns;
    for (int i = 0; i < count; ++i) ns.push_back(first + i * stride);
    if (descending) std::reverse(ns.begin(), ns.end());
    const std::vector<Key> ks = keys_of(ns);
    put(slot(), set(ks.begin(), ks.end()), model(ns.begin(), ns.end()), true);
  }

  void many() {
    const bool adding = in_.flag();
    const std::vector<int> ns = numbers();
    const std::vector<Key> ks = keys_of(ns);
    const std::size_t a = slot();
    model m = v_[a].keys;
    for (const int n : ns) {
      if (adding) {
        m.insert(n);
      } else {
        m.erase(n);
      }
    }
    set t = adding ? add_many(ks, v_[a].kept) : remove_many(ks, v_[a].kept);
    put(slot(), std::move(t), std::move(m), v_[a].balanced);
  }

  void copy_or_move() {
    const std::uint8_t how = in_.byte();
    const std::size_t a = slot();
    const std::size_t b = slot();
    if ((how & 3) == 0) {
      // Dropped: its records go unless another version holds them.
      put(a, set{}, model{}, true);
    } else if ((how & 3) == 1 && a != b) {
      const auto* root = v_[a].kept.get();
      v_[b].kept = std::move(v_[a].kept);
      require(v_[a].kept.empty() && v_[b].kept.get() == root, "move assignment did not move");
      v_[b].keys = std::move(v_[a].keys);
      v_[a].keys.clear();
      v_[b].balanced = v_[a].balanced;
    } else if ((how & 3) == 2) {
      set moved(std::move(v_[a].kept));
      require(v_[a].kept.empty(), "a moved-from tree is not empty");
      model keys = std::move(v_[a].keys);
      const bool balanced = v_[a].balanced;
      put(a, set{}, model{}, true);
      put(b, std::move(moved), std::move(keys), balanced);
    } else {
      v_[b].kept = v_[a].kept;
      v_[b].keys = v_[a].keys;
      v_[b].balanced = v_[a].balanced;
      require(v_[b].kept.get() == v_[a].kept.get(), "a copy is not the same tree");
    }
  }

  // A transient made from a version, as it is or handed over, given a few
  // insertions and removals, each answering as the model does.
  void transient() {
    const bool handed = in_.flag();
    const std::size_t a = slot();
    const std::size_t count = in_.below(17);
    std::vector<std::pair<bool, int>> edits;
    for (std::size_t i = 0; i < count; ++i) {
      const bool adding = in_.flag();
      edits.emplace_back(adding, number());
    }
    model m = v_[a].keys;
    const auto* before = v_[a].kept.get();
    if (handed) handed_over_ = a;
    typename set::transient t(handed ? std::move(v_[a].kept) : v_[a].kept);
    bool changed = false;
    for (const auto& [adding, number] : edits) {
      const Key k = kind::make(number);
      if (adding) {
        const bool added = t.insert(k);
        require(added == m.insert(number).second, "the transient's insert answers wrongly");
        changed |= added;
      } else {
        const std::size_t erased = t.erase(k);
        require(erased == m.erase(number), "the transient's erase answers wrongly");
        changed |= erased != 0;
      }
      require(t.contains(k) == adding, "the transient's contains is wrong");
    }
    require(t.size() == m.size(), "the transient's size is wrong");
    set made = std::move(t).persistent();
    require(t.empty(), "a transient whose tree was taken is not empty");
    if (!changed) require(made.get() == before, "a transient that changed nothing gave a new tree");
    put(handed ? a : slot(), std::move(made), std::move(m), v_[a].balanced);
  }

  // The joins of the scheme on a split's halves: join gives the add, merge
  // the remove; and remove_max_elt.
  void joins() {
    const std::uint8_t how = in_.byte();
    const int n = number();
    const Key k = kind::make(n);
    const std::size_t a = slot();
    const bool balanced = v_[a].balanced;
    model m = v_[a].keys;
    if (how % 3 == 2) {
      if (m.empty()) {
        bool refused = false;
        try {
          (void)remove_max_elt(Scheme::join, v_[a].kept);
        } catch (const Failure&) {
          refused = true;
        }
        require(refused, "remove_max_elt of the empty tree did not fail");
        return;
      }
      const int greatest = *m.rbegin();
      m.erase(greatest);
      auto [rest, max] = remove_max_elt(Scheme::join, v_[a].kept);
      require(kind::number(max) == greatest, "remove_max_elt gave another key");
      put(slot(), std::move(rest), std::move(m), balanced);
      return;
    }
    auto [lo, found, hi] = split(Scheme::join, v_[a].kept, k);
    set t;
    if (how % 3 == 0) {
      m.insert(n);
      t = Scheme::join(std::move(lo), k, std::move(hi));
    } else {
      m.erase(n);
      t = merge(Scheme::join, std::move(lo), std::move(hi));
    }
    put(slot(), std::move(t), std::move(m), balanced);
  }

  // Where an iterator of the tree stands against one of the model: the same
  // key, or both at the end, with the same neighbours.
  void same_place(const set& t, typename set::iterator it, const model& m, model::const_iterator at, const char* what) {
    require((it == t.end()) == (at == m.end()), std::string(what) + ": end wrongly");
    if (at != m.end()) {
      require(kind::number(*it) == *at, std::string(what) + ": another key");
      if (std::next(at) != m.end()) {
        require(kind::number(*std::next(it)) == *std::next(at), std::string(what) + ": next wrong");
      }
    }
    if (at != m.begin())
      require(kind::number(*std::prev(it)) == *std::prev(at), std::string(what) + ": previous wrong");
  }

  void look_ups() {
    const int n = number();
    const int hi_number = number();
    const Key k = kind::make(n);
    const Key hi = kind::make(hi_number);
    const version& a = v_[slot()];
    const set& t = a.kept;
    const model& m = a.keys;
    require(t.contains(k) == (m.count(n) != 0), "contains wrong");
    require(mem(k, t) == (m.count(n) != 0), "mem wrong");
    require(t.count(k) == m.count(n), "count wrong");
    same_place(t, t.find(k), m, m.find(n), "find");
    same_place(t, t.lower_bound(k), m, m.lower_bound(n), "lower_bound");
    same_place(t, t.upper_bound(k), m, m.upper_bound(n), "upper_bound");
    const auto [first, last] = t.equal_range(k);
    require(std::distance(first, last) == static_cast<std::ptrdiff_t>(m.count(n)), "equal_range wrong");
    const auto below = static_cast<std::size_t>(std::distance(m.begin(), m.lower_bound(n)));
    require(t.rank(k) == below, "rank wrong");
    const std::size_t i = in_.below(m.size() + 2);
    if (i < m.size()) {
      require(kind::number(t.nth(i)) == *std::next(m.begin(), static_cast<std::ptrdiff_t>(i)), "nth wrong");
    } else {
      bool refused = false;
      try {
        (void)t.nth(i);
      } catch (const std::out_of_range&) {
        refused = true;
      }
      require(refused, "nth past the end did not throw");
    }
    const auto from = m.lower_bound(n);
    const auto to = hi_number > n ? m.lower_bound(hi_number) : from;
    const std::vector<int> within(from, to);
    require(t.count_range(k, hi) == within.size(), "count_range wrong");
    const auto view = t.range(k, hi);
    require(view.size() == within.size() && view.empty() == within.empty(), "range size wrong");
    require(same_keys(view, within), "range keys wrong");
    if (m.empty()) {
      int refusals = 0;
      try {
        (void)t.min();
      } catch (const std::out_of_range&) {
        ++refusals;
      }
      try {
        (void)t.max();
      } catch (const std::out_of_range&) {
        ++refusals;
      }
      require(refusals == 2, "min or max of the empty tree did not throw");
    } else {
      require(kind::number(t.min()) == *m.begin() && kind::number(t.max()) == *m.rbegin(), "min or max wrong");
    }
  }

  // The iterators both ways, and the traversals.
  void walks() {
    const version& a = v_[slot()];
    const set& t = a.kept;
    const model& m = a.keys;
    require(same_keys(t, m), "forward iteration wrong");
    require(std::equal(t.rbegin(), t.rend(), m.rbegin(), m.rend(),
                       [](const Key& k, int n) { return kind::number(k) == n; }),
            "reverse iteration wrong");
    std::vector<int> down;
    for (auto it = t.end(); it != t.begin();) down.push_back(kind::number(*--it));
    require(std::equal(down.begin(), down.end(), m.rbegin(), m.rend()), "decrements from the end wrong");
    std::vector<int> visited;
    iter([&](const Key& k) { visited.push_back(kind::number(k)); }, t);
    require(std::equal(visited.begin(), visited.end(), m.begin(), m.end()), "iter wrong");
    const auto step = [](int n, std::uint64_t h) { return h * 31 + static_cast<std::uint64_t>(n); };
    const std::uint64_t total =
        fold([&](const Key& k, std::uint64_t h) { return step(kind::number(k), h); }, t, std::uint64_t{0});
    std::uint64_t want = 0;
    for (const int n : m) want = step(n, want);
    require(total == want, "fold wrong");
    require(same_keys(elements(t), m), "elements wrong");
  }

  void comparisons() {
    const version& a = v_[slot()];
    const version& b = v_[slot()];
    require((a.kept == b.kept) == (a.keys == b.keys), "== wrong");
    // The model's order by <, which every standard library has for sets.
    require((a.kept < b.kept) == (a.keys < b.keys) && (a.kept > b.kept) == (a.keys > b.keys), "<=> wrong");
    require(same_fringe(a.kept, b.kept) == (a.keys == b.keys), "same_fringe wrong");
    require(subset(a.kept, b.kept) == std::includes(b.keys.begin(), b.keys.end(), a.keys.begin(), a.keys.end()),
            "subset wrong");
    if constexpr (requires { std::hash<set>{}(a.kept); }) {
      if (a.keys == b.keys) require(std::hash<set>{}(a.kept) == std::hash<set>{}(b.kept), "equal sets hash apart");
    }
  }

  // node(left, key, right) over two versions that the key parts: the one
  // way to make trees out of balance, which every operation accepts.
  void make_node() {
    const int n = number();
    const std::size_t a = slot();
    const std::size_t b = slot();
    const model& l = v_[a].keys;
    const model& r = v_[b].keys;
    if ((!l.empty() && *l.rbegin() >= n) || (!r.empty() && *r.begin() <= n)) return;
    const Key k = kind::make(n);
    model m = l;
    m.insert(n);
    m.insert(r.begin(), r.end());
    set t = node(v_[a].kept, k, v_[b].kept);
    const bool balanced = v_[a].balanced && v_[b].balanced && Scheme::record_fault(t).empty();
    put(slot(), std::move(t), std::move(m), balanced);
  }

  // A tree far out of balance, made with node: a chain leaning left or
  // right, or turning at every record, deeper than the paths that
  // iterators and traversals keep inline.
  void chain() {
    const int first = number();
    const int count = in_.byte();
    const std::uint8_t how = in_.byte() % 3;
    // The keys of a zigzag close in on the middle from both ends.
    std::vector<int> ns;
    for (int i = 0; i < count; ++i) ns.push_back(first + i);
    std::vector<int> order;
    for (int lo = 0, hi = count - 1; lo <= hi;) {
      if (how == 0 || (how == 2 && (hi - lo) % 2 == 0)) {
        order.push_back(ns[static_cast<std::size_t>(hi--)]);
      } else {
        order.push_back(ns[static_cast<std::size_t>(lo++)]);
      }
    }
    // Built from the innermost record out: each key sits above all those
    // placed so far, or below them all.
    set t;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const Key k = kind::make(*it);
      const bool above = t.empty() || kind::number(t.max()) < *it;
      t = above ? node(std::move(t), k, set{}) : node(set{}, k, std::move(t));
    }
    // A chain of one or two records may be in balance, as its scheme sees it
    // (two AVL records are; two black red-black records are not).
    const bool balanced = count <= 2 && tree_fault<Scheme>(t, true, std::less<Key>{}, scratch_).empty();
    put(slot(), std::move(t), model(ns.begin(), ns.end()), balanced);
  }

  input& in_;
  std::array<version, slots> v_;
  std::size_t handed_over_ = slots;
  std::int64_t base_live_ = storage::live;
  std::vector<Key> scratch_;
};

}  // namespace
}  // namespace joinery::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  joinery::fuzzing::input in(data, size);
  using namespace joinery::fuzzing;
  with_scheme(in.byte(), [&]<class Scheme>() {
    if (in.flag()) return set_run<Scheme, fragile>(in).run();
    set_run<Scheme, int>(in).run();
  });
  return 0;
}
