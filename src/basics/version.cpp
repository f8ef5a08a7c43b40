// SPDX-License-Identifier: MIT
#include "hexolan/version.hpp"

namespace hexolan {

const char* version() noexcept { return HEXOLAN_VERSION_STRING; }

} // namespace hexolan
