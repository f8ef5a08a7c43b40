#include <gtest/gtest.h>
#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"
TEST(Basics, Placeholder) { EXPECT_EQ(hexolan::roundHalfEven(2.5), 2.0); }
