// The demonstration program: builds the sample sets and runs the start-up
// scenario. Arguments are ignored.
#include "main/entry.hpp"
#include "main/sample.hpp"

int main() {
  return joinery::demo::run_reporting([] {
    (void)joinery::demo::t1();
    (void)joinery::demo::t2();
  });
}
