// SPDX-License-Identifier: MIT
// What the library exports. A shared build hides every symbol that is not marked
// HEXOLAN_API, so that only the public interface is part of its ABI.
#pragma once

#if defined(_WIN32) && defined(HEXOLAN_SHARED)
#if defined(HEXOLAN_BUILDING)
#define HEXOLAN_API __declspec(dllexport)
#else
#define HEXOLAN_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define HEXOLAN_API __attribute__((visibility("default")))
#else
#define HEXOLAN_API
#endif
