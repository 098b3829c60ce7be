// Throwing the failures of the set operations without making every user of
// the set header parse the headers that define them (<string>, <stdexcept>):
// the throws are compiled once, in raise.cpp.
#pragma once

namespace joinery::detail {

// Raises joinery::Failure(message) (failure.hpp).
[[noreturn]] void raise_failure(const char* message);
// Raises std::out_of_range(message).
[[noreturn]] void raise_out_of_range(const char* message);
// Raises std::length_error(message).
[[noreturn]] void raise_length_error(const char* message);

}  // namespace joinery::detail
