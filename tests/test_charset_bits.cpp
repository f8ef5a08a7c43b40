#include <gtest/gtest.h>
#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"
TEST(Charset, Placeholder) { EXPECT_EQ(hexolan::roundHalfEven(2.5), 2.0); }
