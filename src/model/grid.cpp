// SPDX-License-Identifier: MIT
#include "hexolan/model/grid.hpp"

#include <string>

#include "hexolan/basics.hpp"
#include "hexolan/error.hpp"
#include "internal/grid.hpp"

namespace hexolan::model {

namespace {

// Builds the map from each grid cell to the codeword bit it shows, or to a fixed dark or light
// module. Tables of block runs, single blocks and individual cells drive createLayout, which
// expands them through the layout functions. Block writes pass through put and then
// ModuleGrid::set, where index turns row and column into an offset and refuses cells off the grid.
// standardGrid keeps one finished layout for all callers.
bool onGrid(std::int32_t row, std::int32_t column) {
    return row >= 0 && row < kGridRows && column >= 0 && column < kGridColumns;
}

std::size_t index(std::int32_t row, std::int32_t column) {
    if (!onGrid(row, column)) {
        throw Error::subscriptOutOfRange("grid cell (" + std::to_string(row) + ", " + std::to_string(column) +
                                         ") is outside 33 x 30");
    }
    return static_cast<std::size_t>(row * kGridColumns + column);
}

// Bit k (1-6) of codeword c, as a cell value.
std::int16_t bitCell(std::int16_t c, int k) { return checked16(6 * (std::int32_t{c} - 1) + k); }

// Row and column arrive as 32-bit sums such as y + 3, so they are range-checked before narrowing
// instead of wrapping onto a valid cell.
void put(ModuleGrid& grid, std::int32_t row, std::int32_t column, std::int16_t c, int bit) {
    grid.set(checked16(row), checked16(column), bitCell(c, bit));
}

} // namespace

std::int16_t ModuleGrid::at(std::int16_t row, std::int16_t column) const { return cells_[index(row, column)]; }

void ModuleGrid::set(std::int16_t row, std::int16_t column, std::int16_t value) { cells_[index(row, column)] = value; }

// Cells are written one at a time, so an error part way through leaves the earlier cells of the
// block changed.
void layoutHexagon(ModuleGrid& grid, std::int16_t x, std::int16_t y, std::int16_t c) {
    for (int r = 0; r < 3; ++r) {
        put(grid, y + r, x, c, 2 * r + 2);
        put(grid, y + r, x + 1, c, 2 * r + 1);
    }
}

void layoutHexagon2(ModuleGrid& grid, std::int16_t x, std::int16_t y, std::int16_t c) {
    put(grid, y, x, c, 1);
    put(grid, y + 1, x, c, 3);
    put(grid, y + 1, x + 1, c, 2);
    put(grid, y + 2, x, c, 4);
    put(grid, y + 3, x, c, 6);
    put(grid, y + 3, x + 1, c, 5);
}

void hexagonList(ModuleGrid& grid, std::int16_t pstart, std::int16_t pend, std::int16_t& x, std::int16_t y) {
    // Equal ends give step -1, but the loop then stops at once and places nothing.
    const int step = pstart < pend ? 1 : -1;
    for (std::int32_t c = pstart; c != pend; c += step) {
        layoutHexagon(grid, x, y, checked16(c));
        x = checked16(std::int32_t{x} + 2);
    }
}

namespace {

// `pend` is exclusive. Blocks are placed from left to right, so a band whose numbers grow
// leftwards is listed in descending order: {48, 34, 3, 0} puts 48 down to 35 in columns 0 to 27 of
// rows 3 to 5.
struct ListRun {
    std::int16_t pstart, pend, y, x;
};
constexpr ListRun kListRuns[] = {
    {21, 35, 0, 0},   {48, 34, 3, 0},   {49, 63, 6, 0},   {69, 65, 9, 0},    {70, 73, 12, 0},   {81, 78, 15, 0},
    {82, 85, 18, 0},  {94, 90, 21, 0},  {95, 109, 24, 0}, {122, 108, 27, 0}, {123, 137, 30, 0}, {65, 62, 9, 22},
    {73, 76, 12, 22}, {78, 75, 15, 22}, {85, 88, 18, 22}, {90, 87, 21, 22},
};

// The members stand in the order c, y, x, while layoutHexagon takes x, y, c.
struct Block {
    std::int16_t c, y, x;
};
constexpr Block kSingleBlocks[] = {
    {14, 9, 8},  {10, 12, 8},  {18, 12, 6},  {11, 18, 8},  {17, 18, 6},  {13, 21, 8},
    {19, 9, 20}, {15, 12, 20}, {16, 18, 20}, {20, 21, 20}, {12, 21, 18},
};

// `value` is stored as it is, without bitCell: 14 in the inner ring means bit 2 of codeword 3,
// from 6 * 2 + 2.
struct Cell {
    std::int16_t row, column, value;
};
constexpr Cell kFixedCells[] = {
    {0, 28, kFixedDark},   {0, 29, kFixedDark},  {9, 10, kFixedDark},   {9, 11, kFixedDark},   {10, 11, kFixedDark},
    {15, 7, kFixedDark},   {16, 8, kFixedDark},  {16, 20, kFixedDark},  {17, 20, kFixedDark},  {22, 10, kFixedDark},
    {23, 10, kFixedDark},  {22, 17, kFixedDark}, {23, 17, kFixedDark},  {9, 17, kFixedLight},  {10, 17, kFixedLight},
    {10, 18, kFixedLight}, {16, 7, kFixedLight}, {16, 21, kFixedLight}, {22, 11, kFixedLight}, {23, 16, kFixedLight},
};

// The bits of codewords 1-9 in the ring next to the finder.
constexpr Cell kInnerRing[] = {
    {9, 12, 14},  {9, 13, 13},  {9, 14, 38},  {9, 15, 37},  {9, 16, 3},   {9, 18, 45},  {9, 19, 44},  {10, 10, 41},
    {10, 12, 16}, {10, 13, 15}, {10, 14, 40}, {10, 15, 39}, {10, 16, 4},  {10, 19, 46}, {11, 10, 42}, {11, 16, 6},
    {11, 17, 5},  {11, 18, 48}, {11, 19, 47}, {12, 10, 17}, {12, 18, 21}, {12, 19, 20}, {13, 18, 23}, {13, 19, 22},
    {14, 19, 24}, {15, 6, 49},  {15, 8, 31},  {15, 19, 1},  {15, 20, 54}, {15, 21, 53}, {16, 6, 50},  {17, 6, 52},
    {17, 7, 51},  {17, 8, 32},  {17, 19, 2},  {17, 21, 43}, {18, 19, 27}, {19, 18, 29}, {19, 19, 28}, {20, 10, 18},
    {20, 18, 19}, {20, 19, 30}, {21, 10, 33}, {21, 17, 11}, {22, 12, 8},  {22, 13, 7},  {22, 14, 36}, {22, 15, 35},
    {22, 16, 12}, {23, 11, 34}, {23, 12, 10}, {23, 13, 9},  {23, 14, 26}, {23, 15, 25},
};

} // namespace

ModuleGrid createLayout() {
    ModuleGrid grid;
    for (const ListRun& run : kListRuns) {
        // hexagonList advances x, so it gets a copy of the constant table's column.
        std::int16_t x = run.x;
        hexagonList(grid, run.pstart, run.pend, x, run.y);
    }
    for (const Block& b : kSingleBlocks) layoutHexagon(grid, b.x, b.y, b.c);
    // Eight four-row blocks fill the right edge below row 0: codeword 137 starts at row 1 and
    // codeword 144 at row 29, ending on the last row, 32.
    for (std::int16_t c = 137; c <= 144; ++c) layoutHexagon2(grid, 28, static_cast<std::int16_t>(1 + 4 * (c - 137)), c);
    for (const Cell& cell : kFixedCells) grid.set(cell.row, cell.column, cell.value);
    for (const Cell& cell : kInnerRing) grid.set(cell.row, cell.column, cell.value);
    return grid;
}

const ModuleGrid& standardGrid() {
    // Built on the first call, and only once even if several threads arrive together; the
    // reference stays valid until static objects are destroyed at exit.
    static const ModuleGrid grid = createLayout();
    return grid;
}

} // namespace hexolan::model
