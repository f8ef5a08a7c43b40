// SPDX-License-Identifier: MIT
// What the library exports. A shared build hides every symbol that is not marked
// HEXOLAN_API, so that only the public interface is part of its ABI. The build defines
// HEXOLAN_BUILDING while it compiles the library, and HEXOLAN_SHARED for a shared library and
// for everything built against one (the installed CMake targets and pkg-config file carry it);
// a static library needs neither.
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
