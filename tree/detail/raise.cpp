/*
 * Throws the exceptions out of line; every function here ends in its throw, as the header's
 * [[noreturn]] requires.
 */
#include "raise.hpp"

#include <stdexcept>

#include "../failure.hpp"

namespace joinery::detail {

void raise_failure(const char* message) { throw Failure(message); }

void raise_out_of_range(const char* message) { throw std::out_of_range(message); }

void raise_length_error(const char* message) { throw std::length_error(message); }

}  // namespace joinery::detail
