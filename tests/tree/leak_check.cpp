// A program built with LeakSanitizer alone, which keeps a set for the life
// of the process and never destroys it: the keys' bytes, on the heap, are
// reachable through records in the pool's memory, so no leak is reported.
#include <string>
#include <utility>

#include <joinery/tree.hpp>

int main() {
  static auto* const kept = new joinery::tree<std::string>;
  for (int i = 0; i < 1000; ++i) {
    *kept = joinery::add("a key long enough to live on the heap " + std::to_string(i), std::move(*kept));
  }
  return joinery::mem(std::string("a key long enough to live on the heap 7"), *kept) ? 0 : 1;
}
