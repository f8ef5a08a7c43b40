// SPDX-License-Identifier: MIT
// The check of every error table: the number, the exact description and the source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hexolan/error.hpp"

namespace hexolan::testkit {

// Success when `f` raises hexolan::Error with exactly this number and description, from
// the library's source; otherwise a failure that says what was raised instead.
template <class F>::testing::AssertionResult raises(F&& f, std::int32_t number, const std::string& description) {
    try {
        f();
    } catch (const Error& e) {
        if (e.number() == number && e.description() == description && e.source() == Error::kSource) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "raised error " << e.number() << " \"" << e.description() << "\" from \"" << e.source()
               << "\"; expected error " << number << " \"" << description << "\"";
    }
    return ::testing::AssertionFailure() << "raised nothing; expected error " << number << " \"" << description << "\"";
}

} // namespace hexolan::testkit
