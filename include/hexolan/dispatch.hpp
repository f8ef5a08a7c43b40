// SPDX-License-Identifier: MIT
// The control's programmable interface as data, for late-bound hosts (scripting languages,
// automation): every member in interface order with its dispatch identifier, found by name
// or identifier and invoked with variant arguments.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hexolan/export.hpp"
#include "hexolan/hexolan.hpp"

namespace hexolan::dispatch {

// A value crossing the interface: empty, text, 16-bit integer, Boolean, 32-bit integer,
// double, an array of numbers (codewords, bytes, bits) or a two-dimensional array (a hexagon
// pattern).
using Variant = std::variant<std::monostate, std::string, std::int16_t, bool, std::int32_t, double,
                             std::vector<std::int32_t>, std::vector<std::vector<std::int32_t>>>;

enum class Kind { Get, Let, Method };

// One member of the control's default interface. `parameters` is the declared list of
// parameters and result in words; arguments passed by reference are written back into the
// caller's array after the call.
struct Member {
    std::int16_t index; // 1 to 57, the position in the interface
    std::string_view name;
    Kind kind;
    std::string_view parameters;
    std::int32_t dispid;
    std::int16_t arity; // arguments the call takes
    Variant (*invoke)(Hexolan& control, std::span<Variant> args);
};

// The 57 members in interface order.
HEXOLAN_API std::span<const Member> members() noexcept;

// The member called `name` (letter case ignored, as late-bound hosts compare names) of
// `kind`, or the one with `dispid` of `kind`; nullptr when there is none.
HEXOLAN_API const Member* find(std::string_view name, Kind kind) noexcept;
HEXOLAN_API const Member* find(std::int32_t dispid, Kind kind) noexcept;

// Calls `member` on `control`. Raises error 450 ("Wrong number of arguments or invalid
// property assignment") for the wrong number of arguments, 13 for an argument that cannot be
// converted to its parameter's type, 6 for one outside its range, and whatever numbered
// error the member raises.
HEXOLAN_API Variant invoke(Hexolan& control, const Member& member, std::span<Variant> args);

// Finds the member by name and calls it; error 438 ("Object doesn't support this property
// or method") when there is none.
HEXOLAN_API Variant invoke(Hexolan& control, std::string_view name, Kind kind, std::span<Variant> args);

// The names of the type library that holds the control.
struct TypeLibrary {
    std::string_view library = "Corvell";
    std::string_view controlClass = "Hexolan";
    std::string_view defaultInterface = "_Hexolan"; // dual, hidden
    std::string_view eventInterface = "__Hexolan";  // no members: the control raises no events
    std::string_view arithmeticClass = "Reed6";
    std::string_view arithmeticInterface = "_Reed6";
    std::array<std::string_view, 3> arithmeticMembers{"mult", "setPoly", "calcRS"};
};
inline constexpr TypeLibrary kTypeLibrary{};

} // namespace hexolan::dispatch
