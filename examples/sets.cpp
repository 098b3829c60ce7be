// Build a set of keys, ask it questions, and update it. A set is a value:
// an update returns a new set and leaves the one it was given as it was.
#include <iostream>
#include <string>
#include <vector>

#include <joinery/tree.hpp>

namespace {

std::string listed(const std::vector<int>& keys) {
  std::string text;
  for (const int key : keys) text += (text.empty() ? "" : " ") + std::to_string(key);
  return "{" + text + "}";
}

std::string yes_no(bool answer) { return answer ? "yes" : "no"; }

}  // namespace

int main() {
  joinery::tree<int> primes;  // the empty set
  for (const int key : {11, 3, 7, 2, 5}) primes = joinery::add(key, primes);
  std::cout << "primes: " << listed(joinery::elements(primes)) << "\n";
  std::cout << "holds 7: " << yes_no(joinery::mem(7, primes)) << "\n";
  std::cout << "holds 4: " << yes_no(joinery::mem(4, primes)) << "\n";

  const joinery::tree<int> smaller = joinery::remove(7, primes);
  std::cout << "without 7: " << listed(joinery::elements(smaller)) << "\n";
  std::cout << "primes is unchanged: " << listed(joinery::elements(primes)) << "\n";

  // An update that changes nothing returns the very same tree; get(), the
  // root record, tells trees apart.
  const joinery::tree<int> again = joinery::add(5, primes);
  const joinery::tree<int> still = joinery::remove(4, primes);
  std::cout << "adding 5 again returns primes itself: " << yes_no(again.get() == primes.get()) << "\n";
  std::cout << "removing 4 returns primes itself: " << yes_no(still.get() == primes.get()) << "\n";
  std::cout << "removing 7 returns another tree: " << yes_no(smaller.get() != primes.get()) << "\n";
}
