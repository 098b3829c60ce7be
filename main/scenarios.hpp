// The seven demonstration scenarios. Each builds sets of integer keys,
// writes some of them as pictures under img/ and checks some results; a
// check that does not hold raises Assert_failure("main", line, 2) with the
// check's fixed position. Only test7 runs when the program starts.
#pragma once

#include <functional>
#include <string>

#include "sample.hpp"

namespace joinery::demo {

// Writes one picture of a tree into a file, with keys printed in decimal.
void dump(const std::string& file_name, const int_set& t);

// Where a scenario sends its pictures: `dump` unless a caller (a test, say)
// wants to see them.
using picture_sink = std::function<void(const std::string& file_name, const int_set& t)>;

void test1(const picture_sink& out = dump);
void test2(const picture_sink& out = dump);
void test3();
void test4(const picture_sink& out = dump);
void test5();
void test6(const picture_sink& out = dump);
void test7(const picture_sink& out = dump);

}  // namespace joinery::demo
