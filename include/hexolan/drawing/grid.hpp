// SPDX-License-Identifier: MIT
// The module grid under the names the drawing code uses: the grid itself is the model's
// (hexolan/model/grid.hpp).
#pragma once

#include "hexolan/model/grid.hpp"

namespace hexolan::drawing {

using model::createLayout;
using model::kFixedDark;
using model::kFixedLight;
using model::kGridColumns;
using model::kGridRows;
using model::kNoModule;
using model::ModuleGrid;
using model::standardGrid;

} // namespace hexolan::drawing
