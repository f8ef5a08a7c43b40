// SPDX-License-Identifier: MIT
#include "hexolan/encoding/charset.hpp"
#include "internal/charset.hpp"

namespace hexolan::encoding {

namespace {

// Runs of rows in which code and value both rise by one: first code, last code, set, first value.
struct Run {
    // Both ends are inclusive, so a single code has first equal to last.
    std::int16_t first, last;
    char set;
    std::int16_t value;
};

// Rows must ascend by code, because the lookups stop at the first larger one. Among rows of one
// code the order decides what getCharSet returns: 13 lists 'E' before 'A', and 32 starts with 'D'.
// Every code from 0 to 255 needs at least one row, since startRow relies on it.
constexpr Run kRuns[] = {
    {0, 13, 'E', 0},     {13, 13, 'A', 0},    {14, 26, 'E', 14},   {27, 27, 'E', 30},   {28, 28, 'E', 32},
    {28, 28, 'A', 28},   {28, 28, 'B', 28},   {28, 28, 'C', 28},   {28, 28, 'D', 28},   {29, 29, 'C', 29},
    {29, 29, 'D', 29},   {29, 29, 'B', 29},   {29, 29, 'A', 29},   {29, 29, 'E', 33},   {30, 30, 'C', 30},
    {30, 30, 'D', 30},   {30, 30, 'B', 30},   {30, 30, 'E', 34},   {30, 30, 'A', 30},   {31, 31, 'E', 35},
    {32, 32, 'D', 59},   {32, 32, 'A', 32},   {32, 32, 'E', 59},   {32, 32, 'C', 59},   {32, 32, 'B', 47},
    {33, 33, 'B', 53},   {34, 44, 'A', 34},   {44, 44, 'B', 48},   {45, 45, 'A', 45},   {46, 46, 'B', 49},
    {46, 46, 'A', 46},   {47, 47, 'B', 50},   {47, 58, 'A', 47},   {58, 58, 'B', 51},   {59, 63, 'B', 37},
    {64, 64, 'B', 52},   {65, 90, 'A', 1},    {91, 95, 'B', 42},   {96, 122, 'B', 0},   {123, 123, 'B', 32},
    {124, 124, 'B', 54}, {125, 127, 'B', 34}, {128, 137, 'C', 48}, {138, 148, 'D', 47}, {149, 158, 'E', 48},
    {159, 160, 'E', 36}, {161, 161, 'D', 37}, {162, 167, 'E', 38}, {168, 168, 'D', 38}, {169, 169, 'E', 44},
    {170, 170, 'C', 37}, {171, 171, 'D', 39}, {172, 172, 'C', 38}, {173, 174, 'E', 45}, {175, 176, 'D', 40},
    {177, 179, 'C', 39}, {180, 180, 'D', 42}, {181, 181, 'C', 42}, {182, 182, 'E', 47}, {183, 184, 'D', 43},
    {185, 186, 'C', 43}, {187, 187, 'D', 45}, {188, 190, 'C', 45}, {191, 191, 'D', 46}, {192, 218, 'C', 0},
    {219, 223, 'C', 32}, {224, 250, 'D', 0},  {251, 255, 'D', 32},
};

constexpr std::array<CharRow, kCharRows> expand() {
    std::array<CharRow, kCharRows> rows{};
    std::size_t r = 0;
    for (const Run& run : kRuns) {
        for (std::int16_t c = run.first; c <= run.last; ++c) {
            // In the run from 65 to 90 in set 'A', code 67 gets the value 1 + (67 - 65) = 3.
            rows[r++] = CharRow{c, run.set, static_cast<std::int16_t>(run.value + (c - run.first))};
        }
    }
    // A wrong run list fails the build rather than a lookup.
    if (r != kCharRows) throw "character table must have 277 rows";
    return rows;
}

constexpr std::array<CharRow, kCharRows> kTable = expand();

// Indexed by code, then by set with 'A' as column 0. An entry of -1 marks a character the set
// lacks; the values in the runs reach no higher than 59, so they fit eight bits.
constexpr ValueTable makeValueTable() {
    ValueTable values{};
    for (auto& code : values) code.fill(-1);
    for (const CharRow& row : kTable) {
        values[static_cast<std::size_t>(row.code)][static_cast<std::size_t>(row.set - 'A')] =
            static_cast<std::int8_t>(row.value);
    }
    return values;
}

constexpr ValueTable kValues = makeValueTable();

// Each smaller code takes up at least one row, so the rows of a code cannot begin before index
// code - 1. Starting there skips part of the table without missing a match.
constexpr std::size_t startRow(std::int32_t code) noexcept { return code > 0 ? static_cast<std::size_t>(code - 1) : 0; }

} // namespace

const std::array<CharRow, kCharRows>& characterTable() noexcept { return kTable; }

const ValueTable& valueTable() noexcept { return kValues; }

// Scans forward from startRow past other sets' rows of the same code, and gives -1 once a larger
// code shows that the set lacks the character.
std::int16_t charValue(unsigned char code, char set) noexcept {
    for (std::size_t r = startRow(code); r < kCharRows; ++r) {
        const CharRow& row = kTable[r];
        if (row.code == code && row.set == set) return row.value;
        if (row.code > code) return -1;
    }
    return -1;
}

// Looks at the first byte of ca and ignores the rest, while cs must be exactly one character;
// otherwise the answer is -1.
std::int16_t charSet(std::string_view ca, std::string_view cs) noexcept {
    if (ca.empty() || cs.size() != 1) return -1;
    return charValue(static_cast<unsigned char>(ca.front()), cs.front());
}

// Returns the set of the first row listed for the code, so 13 gives 'E'. Codes below 0 or above
// 255 have no row and give a space.
char getCharSet(std::int32_t c) noexcept {
    for (std::size_t r = startRow(c); r < kCharRows; ++r) {
        if (kTable[r].code == c) return kTable[r].set;
        if (kTable[r].code > c) return ' ';
    }
    return ' ';
}

// The comparison is lexicographic over the whole text: an empty string sorts before "0" and gives
// false, "42" gives true, and "9a" sorts after "9" and gives false.
bool isDigit(std::string_view c) noexcept { return c >= std::string_view("0") && c <= std::string_view("9"); }

} // namespace hexolan::encoding
