// The demonstration program: builds the sample sets, then runs the start-up
// scenario, which writes img/test7_1.svg and img/test7_2.svg and checks
// that both trees hold the same keys. Arguments are ignored.
#include "entry.hpp"
#include "sample.hpp"
#include "scenarios.hpp"

int main() {
  return joinery::demo::run_reporting([] {
    (void)joinery::demo::t1();
    (void)joinery::demo::t2();
    joinery::demo::test7();
  });
}
