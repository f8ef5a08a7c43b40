// SPDX-License-Identifier: MIT
// The control's working storage for paints: nothing a host reads, kept between paints so
// that a paint allocates nothing once the first has sized it.
#pragma once

#include "hexolan/hexolan.hpp"
#include "hexolan/model/symbol.hpp"
#include "internal/painter.hpp"

namespace hexolan {

struct Hexolan::Workspace {
    drawing::Painter painter;
    SymbolWorkspace symbol;
};

} // namespace hexolan
