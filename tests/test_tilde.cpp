// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "expect_error.hpp"

#include "hexolan/encoding/tilde.hpp"
#include "hexolan/error.hpp"

using namespace hexolan;
using hexolan::encoding::applyTilde;
using hexolan::testkit::raises;

TEST(Tilde, Escapes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"A~d065B", "AAB"},
        {"~D065", "A"},
        {"~d029", "\x1d"},
        {"[)>~d030", "[)>\x1e"},
        {"~~d065", "~d065"},
        {"100~~", "100~"},
        {"abc~", "abc"},
        {"~x", "x"},
        {"~", ""},
        {"~d12", "d12"},
        {"X~d065", "XA"},
        {"~d999", "\xff"},
        {"~d256", "\xff"},
        {"~dab1", std::string(1, '\0')},
        {"~d 65", "A"},
        {"~d126", "~"},
        {"~d126d065", "~d065"},
        {"~d1.5", "\x02"},
        {"no escapes", "no escapes"},
    };
    std::string reused = "left from an earlier message";
    for (const Case& c : cases) {
        EXPECT_EQ(applyTilde(c.in), c.out) << c.in;
        applyTilde(c.in, reused); // replaces what the buffer held
        EXPECT_EQ(reused, c.out) << c.in;
    }
}

TEST(Tilde, NegativeCodesAreRefused) {
    struct Case {
        const char* in;
        const char* description;
    };
    for (const Case& c :
         {Case{"~d-12", "Invalid procedure call or argument: tilde escape ~d-12 gives a negative character code"},
          Case{"ok~D -1", "Invalid procedure call or argument: tilde escape ~D -1 gives a negative character code"}}) {
        EXPECT_TRUE(raises([&] { applyTilde(c.in); }, 5, c.description)) << c.in;
    }
}
