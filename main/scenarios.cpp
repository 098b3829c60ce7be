/*
 * Runs set operations on small integer sets and either hands the results to a picture sink or
 * compares them with known answers. Scenarios that draw take the sink as an argument, so the same
 * steps can write SVG files through `dump` or pass the trees to a caller. A check throws on a
 * mismatch, which ends its scenario there.
 */
#include "scenarios.hpp"

#include <cstdio>
#include <forward_list>
#include <string>
#include <vector>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

namespace joinery::demo {
namespace {

// A check at a fixed position of the scenarios.
void check(bool condition, long line) {
  if (!condition) throw Assert_failure("main", line, 2);
}

bool even(int k) { return k % 2 == 0; }

}  // namespace

void dump(const std::string& file_name, const int_set& t) {
  drawing::draw([](int key) { return std::to_string(key); }, file_name, t);
}

void test1(const picture_sink& out) {
  int_set t = add(1, add(2, add(3, int_set{})));
  out("img/test1_1.svg", t);
  t = add(42, add(43, add(44, t)));
  out("img/test1_2.svg", t);
}

void test2(const picture_sink& out) {
  // With keys 1 to 6 and 5 to 10, the three results hold 1 to 10, then 5 and 6, then 1 to 4.
  out("img/test2_union.svg", union_(t1(), t2()));
  out("img/test2_inter.svg", inter(t1(), t2()));
  out("img/test2_diff.svg", diff(t1(), t2()));
}

void test3() {
  check(mem(5, t1()), 28);
  check(mem(8, t2()), 29);
  check(!mem(10, t1()), 30);
  // The fold visits the keys in ascending order, so pushing each to the front leaves the list
  // descending.
  const auto consed = fold(
      [](int k, std::forward_list<int> list) {
        list.push_front(k);
        return list;
      },
      t1(), std::forward_list<int>{});
  check(consed == std::forward_list<int>{6, 5, 4, 3, 2, 1}, 31);
  iter([](int k) { std::fputs((std::to_string(k) + " ").c_str(), stdout); }, t1());
  std::fputs("\n", stdout);
}

void test4(const picture_sink& out) {
  const auto [evens, odds] = partition(even, of_list({1, 2, 3, 4, 5, 6, 7, 8}));
  out("img/partition_true.svg", evens);
  out("img/partition_false.svg", odds);
}

void test5() {
  const int_set t = of_list({1, 10, 9, 8, 2, 3, 4, 5, 7, 6});
  check(elements(t) == std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 46);
}

void test6(const picture_sink& out) {
  // Eight keys, 93 to 100, meet 128 keys, 102 to 229; 101 lies strictly between them, which keeps
  // the joined tree ordered.
  const int_set a = tree_of_height(4, 100, false);
  const int_set b = tree_of_height(8, 102, true);
  out("img/bal_4_8.svg", join_avl(a, 101, b));
}

void test7(const picture_sink& out) {
  std::vector<int> keys = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int shift : {11, 22, 33, 44}) {
    // Each key shifted and put in front of the list in turn: the shifted
    // list reversed, then the list itself.
    std::vector<int> longer(keys.rbegin(), keys.rend());
    for (int& k : longer) k += shift;
    longer.insert(longer.end(), keys.begin(), keys.end());
    keys = std::move(longer);
  }
  // The list has 160 entries but 110 distinct keys: shifts 33 and 44 land partly on keys already
  // present.
  const int_set t = of_list(keys);
  const auto [evens, odds] = partition(even, t);
  const int_set u = union_(evens, odds);
  out("img/test7_1.svg", t);
  out("img/test7_2.svg", u);
  check(same_fringe(t, u), 79);
}

}  // namespace joinery::demo
