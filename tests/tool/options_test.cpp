#include "tool/options.hpp"
#include <gtest/gtest.h>
TEST(Options, Placeholder) {}
