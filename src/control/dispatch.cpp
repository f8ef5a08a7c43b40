// SPDX-License-Identifier: MIT
#include "hexolan/dispatch.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "hexolan/error.hpp"
#include "hexolan/host/property_bag.hpp"

namespace hexolan::dispatch {

namespace {

using Pattern = std::vector<std::vector<std::int32_t>>;
using Array = std::vector<std::int32_t>;

// Being noreturn, it lets each converter below end with this call as its last branch, with no
// value to return.
[[noreturn]] void notConvertible(const char* to) {
    throw Error::typeMismatch(std::string("the argument cannot be taken as ") + to);
}

// The scalar alternatives as a stored value, converted as a host stores a value into a member.
std::optional<host::PropertyValue> scalar(const Variant& v) {
    // A double has no branch here. The converters deal with an empty argument and a double before
    // they call this, so nullopt leaves them with values such as arrays, which they refuse as a
    // type mismatch.
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<std::int16_t>(&v)) return *n;
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    if (const auto* n = std::get_if<std::int32_t>(&v)) return *n;
    return std::nullopt;
}

// Rounds ties to even before the range check, so 2.5 becomes 2 and 32767.5 overflows a 16-bit
// range. Both limits are inclusive, and the negated test refuses NaN as well. The message shows
// the value as it was passed, before rounding.
std::int32_t roundedDouble(double d, double min, double max) {
    const double r = roundHalfEven(d);
    if (!(r >= min && r <= max)) throw Error::overflow(std::to_string(d) + " does not fit the parameter");
    return static_cast<std::int32_t>(r);
}

// An empty argument counts as 0. A double is rounded and range-checked here, and the other scalars
// follow the host's own conversion rules. The order matters, because scalar() would turn down both
// of the first two.
std::int16_t asInt16(const Variant& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int16_t>(roundedDouble(*d, -32768, 32767));
    if (const auto s = scalar(v)) return host::toInt16(*s);
    notConvertible("an Integer");
}

std::int32_t asInt32(const Variant& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0;
    // Both limits are exact as doubles, so the cast that follows the check cannot go out of range.
    if (const auto* d = std::get_if<double>(&v)) return roundedDouble(*d, -2147483648.0, 2147483647.0);
    if (const auto s = scalar(v)) return host::toInt32(*s);
    notConvertible("a Long");
}

// A double is tested against zero without rounding, so 0.4 is true here although asInt16 would
// make it 0.
bool asBool(const Variant& v) {
    if (std::holds_alternative<std::monostate>(v)) return false;
    if (const auto* d = std::get_if<double>(&v)) return *d != 0;
    if (const auto s = scalar(v)) return host::toBool(*s);
    notConvertible("a Boolean");
}

// An empty argument becomes empty text, not an error. A double is written by to_chars in the
// shortest form that reads back as the same value, so 0.1 gives "0.1".
std::string asText(const Variant& v) {
    if (std::holds_alternative<std::monostate>(v)) return {};
    if (const auto* d = std::get_if<double>(&v)) {
        char text[32];
        // to_chars writes no terminating zero, so the string is built from the returned end
        // pointer. 32 characters are enough for the shortest form of a double.
        const auto end = std::to_chars(text, text + sizeof text, *d).ptr;
        return std::string(text, end);
    }
    if (const auto s = scalar(v)) return host::toText(*s);
    notConvertible("text");
}

// Converts without the host helpers, alternative by alternative. An empty argument is 0, and
// integers widen exactly.
double asDouble(const Variant& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0;
    if (const auto* d = std::get_if<double>(&v)) return *d;
    // True is -1 as a number, not 1, which C++ would give by itself.
    if (const auto* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
    if (const auto* n = std::get_if<std::int16_t>(&v)) return *n;
    if (const auto* n = std::get_if<std::int32_t>(&v)) return *n;
    if (const auto* s = std::get_if<std::string>(&v)) {
        double d = 0;
        const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), d);
        // The text has to be a number from its first character to its last. "12.5" is taken, while
        // "12.5 mm", " 12" and "+12" are refused, since from_chars skips no blanks and takes no
        // plus sign. A number too large for a double is a type mismatch as well.
        if (ec == std::errc() && end == s->data() + s->size() && !s->empty()) return d;
    }
    notConvertible("a Double");
}

// A colour argument: a Long that is a colour, -1 refused rather than taken as 0xFFFFFFFF.
Colour asColour(const Variant& v, std::string_view what) {
    const std::int32_t n = asInt32(v);
    // The check comes before the cast, so the error names the number the caller passed, such as
    // -1, and not its unsigned form.
    checkColour(n, what);
    return static_cast<Colour>(n);
}

// Returns a reference into the variant, not a copy. It is good only until that argument is
// assigned again, which matters where a member writes its result back into a[0]. An empty argument
// is refused here, unlike in the scalar converters.
const Array& asArray(const Variant& v) {
    if (const auto* a = std::get_if<Array>(&v)) return *a;
    notConvertible("an array");
}

// As with asArray, the reference points into the argument and an empty one is refused. A member
// with an optional pattern has to test for the empty case before it calls this.
const Pattern& asPattern(const Variant& v) {
    if (const auto* p = std::get_if<Pattern>(&v)) return *p;
    notConvertible("a two-dimensional array");
}

// An element of a byte array: a value beyond 0 to 255 overflows instead of wrapping.
Codeword asByte(std::int32_t value, std::size_t index) {
    if (value < 0 || value > 255) {
        throw Error::overflow("element " + std::to_string(index) + " is " + std::to_string(value) +
                              ", which does not fit a byte (0 to 255)");
    }
    return static_cast<Codeword>(value);
}

// Widens each byte to a 32-bit element, the one array form asArray reads. The 144 codewords from
// encode can therefore be handed straight to addReedSolomon.
template <std::size_t N> Array toArray(const std::array<Codeword, N>& a) { return Array(a.begin(), a.end()); }

// Hands a colour out as a 32-bit integer, which asColour accepts, so a value read from one colour
// property can be assigned to another.
Variant colour(Colour c) { return static_cast<std::int32_t>(c); }

using A = std::span<Variant>;
constexpr Kind Get = Kind::Get, Let = Kind::Let, Method = Kind::Method;

// clang-format off
const Member kMembers[] = {
    {1, "ProcessTilde", Get, "result Boolean", 0x68030011, 0, [](Hexolan& c, A) -> Variant { return c.ProcessTilde(); }},
    {2, "ProcessTilde", Let, "Boolean", 0x68030011, 1, [](Hexolan& c, A a) -> Variant { c.setProcessTilde(asBool(a[0])); return {}; }},
    {3, "setHexagonPattern", Method, "p variant; no result", 0x60030012, 1, [](Hexolan& c, A a) -> Variant { c.setHexagonPattern(asPattern(a[0])); return {}; }},
    {4, "WHexagon", Get, "result Integer (pixels)", 0x68030010, 0, [](Hexolan& c, A) -> Variant { return c.WHexagon(); }},
    {5, "HHexagon", Get, "result Integer (pixels)", 0x6803000F, 0, [](Hexolan& c, A) -> Variant { return c.HHexagon(); }},
    {6, "Mode", Let, "Integer, by value", 0x6803000E, 1, [](Hexolan& c, A a) -> Variant { c.setMode(asInt16(a[0])); return {}; }},
    {7, "Mode", Get, "result Integer", 0x6803000E, 0, [](Hexolan& c, A) -> Variant { return c.Mode(); }},
    {8, "ZipCode", Let, "text, by value", 0x6803000D, 1, [](Hexolan& c, A a) -> Variant { c.setZipCode(asText(a[0])); return {}; }},
    {9, "ZipCode", Get, "result text", 0x6803000D, 0, [](Hexolan& c, A) -> Variant { return c.ZipCode(); }},
    {10, "ServiceClass", Let, "text, by value", 0x6803000C, 1, [](Hexolan& c, A a) -> Variant { c.setServiceClass(asText(a[0])); return {}; }},
    {11, "ServiceClass", Get, "result text", 0x6803000C, 0, [](Hexolan& c, A) -> Variant { return c.ServiceClass(); }},
    {12, "Country", Get, "result text", 0x6803000B, 0, [](Hexolan& c, A) -> Variant { return c.Country(); }},
    {13, "Country", Let, "text, by value", 0x6803000B, 1, [](Hexolan& c, A a) -> Variant { c.setCountry(asText(a[0])); return {}; }},
    {14, "data", Get, "result text", 0x6803000A, 0, [](Hexolan& c, A) -> Variant { return c.data(); }},
    {15, "data", Let, "text, by value", 0x6803000A, 1, [](Hexolan& c, A a) -> Variant { c.setData(asText(a[0])); return {}; }},
    {16, "Resolution", Let, "Integer, by value", 0x68030009, 1, [](Hexolan& c, A a) -> Variant { c.setResolution(asInt16(a[0])); return {}; }},
    {17, "Resolution", Get, "result Integer", 0x68030009, 0, [](Hexolan& c, A) -> Variant { return c.Resolution(); }},
    {18, "NumberOfCodes", Get, "result Integer", 0x68030008, 0, [](Hexolan& c, A) -> Variant { return c.NumberOfCodes(); }},
    {19, "NumberOfCodes", Let, "Integer, by value", 0x68030008, 1, [](Hexolan& c, A a) -> Variant { c.setNumberOfCodes(asInt16(a[0])); return {}; }},
    {20, "PositionOfCode", Get, "result Integer", 0x68030007, 0, [](Hexolan& c, A) -> Variant { return c.PositionOfCode(); }},
    {21, "PositionOfCode", Let, "Integer, by value", 0x68030007, 1, [](Hexolan& c, A a) -> Variant { c.setPositionOfCode(asInt16(a[0])); return {}; }},
    {22, "PreferredWidth", Get, "result Integer (pixels)", 0x68030006, 0, [](Hexolan& c, A) -> Variant { return c.PreferredWidth(); }},
    {23, "PreferredHeight", Get, "result Integer (pixels)", 0x68030005, 0, [](Hexolan& c, A) -> Variant { return c.PreferredHeight(); }},
    {24, "AutoResize", Get, "result Boolean", 0x68030004, 0, [](Hexolan& c, A) -> Variant { return c.AutoResize(); }},
    {25, "bcBackColor", Get, "result colour", 0x68030003, 0, [](Hexolan& c, A) -> Variant { return colour(c.bcBackColor()); }},
    {26, "bcBackColor", Let, "colour", 0x68030003, 1, [](Hexolan& c, A a) -> Variant { c.setBcBackColor(asColour(a[0], "bcBackColor")); return {}; }},
    {27, "bcBarColor", Get, "result colour", 0x68030002, 0, [](Hexolan& c, A) -> Variant { return colour(c.bcBarColor()); }},
    {28, "bcBarColor", Let, "colour", 0x68030002, 1, [](Hexolan& c, A a) -> Variant { c.setBcBarColor(asColour(a[0], "bcBarColor")); return {}; }},
    {29, "AutoResize", Let, "Boolean", 0x68030004, 1, [](Hexolan& c, A a) -> Variant { c.setAutoResize(asBool(a[0])); return {}; }},
    {30, "standAlone", Let, "Boolean, by value", 0x68030001, 1, [](Hexolan& c, A a) -> Variant { c.setStandAlone(asBool(a[0])); return {}; }},
    {31, "standAlone", Get, "result Boolean", 0x68030001, 0, [](Hexolan& c, A) -> Variant { return c.standAlone(); }},
    {32, "nextIn", Method, "data text, pos Integer, count Integer, cset text; result Boolean", 0x60030013, 4,
     [](Hexolan& c, A a) -> Variant { return c.nextIn(asText(a[0]), asInt16(a[1]), asInt16(a[2]), asText(a[3])); }},
    {33, "encode", Method, "data text; result variant (codeword array)", 0x60030014, 1,
     [](Hexolan& c, A a) -> Variant { return toArray(c.encode(asText(a[0]))); }},
    {34, "myMid", Method, "s text, i1 Integer, i2 Integer; result text", 0x60030015, 3,
     [](Hexolan& c, A a) -> Variant { return c.myMid(asText(a[0]), asInt16(a[1]), asInt16(a[2])); }},
    {35, "parseBits", Method, "vStr text; result byte", 0x60030016, 1,
     [](Hexolan& c, A a) -> Variant { return static_cast<std::int16_t>(c.parseBits(asText(a[0]))); }},
    {36, "encode9Digits", Method, "s text; result byte array", 0x60030017, 1,
     [](Hexolan& c, A a) -> Variant { return toArray(c.encode9Digits(asText(a[0]))); }},
    {37, "addReedSolomon", Method, "data variant; no result", 0x60030018, 1,
     [](Hexolan& c, A a) -> Variant {
         // Refers to the caller's own array, so it has to be finished with before a[0] is replaced
         // below.
         const Array& in = asArray(a[0]);
         // The loop below reads exactly 144 elements, so a shorter array would be read past its
         // end and a longer one would be cut without notice.
         if (in.size() != 144) throw Error::subscriptOutOfRange("addReedSolomon takes an array of 144 codewords");
         SymbolCodewords data{};
         // Every element is converted into a local block before the control is called. If one does
         // not fit a byte, the error leaves the caller's array as it was.
         for (std::size_t k = 0; k < 144; ++k) data[k] = asByte(in[k], k);
         // The control passes its current mode along, so the same codewords can get different
         // check codewords after Mode changes.
         c.addReedSolomon(data);
         a[0] = toArray(data); // by reference: the caller's array gets the check codewords
         return {};
     }},
    {38, "applyTilde", Method, "code text; result text", 0x60030019, 1,
     [](Hexolan& c, A a) -> Variant { return c.applyTilde(asText(a[0])); }},
    {39, "setL", Method, "pl Double; result Boolean", 0x6003001A, 1, [](Hexolan& c, A a) -> Variant { return c.setL(asDouble(a[0])); }},
    {40, "IntToBin", Method, "IntegerNumber 32-bit integer, by value; result variant", 0x6003001B, 1,
     [](Hexolan& c, A a) -> Variant { return c.IntToBin(asInt32(a[0])); }},
    {41, "getBits", Method, "c variant, num Integer; result text", 0x6003001C, 2,
     [](Hexolan& c, A a) -> Variant { return c.getBits(asInt32(a[0]), asInt16(a[1])); }},
    {42, "createPrimary", Method, "no parameters; result byte array", 0x6003001D, 0,
     [](Hexolan& c, A) -> Variant { return toArray(c.createPrimary()); }},
    {43, "getCharSet", Method, "c Integer; result text", 0x6003001E, 1, [](Hexolan& c, A a) -> Variant { return c.getCharSet(asInt16(a[0])); }},
    {44, "isDigit", Method, "c text; result Boolean", 0x6003001F, 1, [](Hexolan& c, A a) -> Variant { return c.isDigit(asText(a[0])); }},
    {45, "charSet", Method, "ca text, cs text; result Integer", 0x60030020, 2,
     [](Hexolan& c, A a) -> Variant { return c.charSet(asText(a[0]), asText(a[1])); }},
    {46, "extractPrimaryData", Method, "data text; result text", 0x60030021, 1,
     [](Hexolan& c, A a) -> Variant {
         // Works on a text copy, because the argument may hold another scalar type. The argument
         // itself changes only once the call has succeeded, and it then holds text whatever its
         // type was before.
         std::string data = asText(a[0]);
         std::string rest = c.extractPrimaryData(data);
         a[0] = data; // by reference: the caller's text becomes the rest
         return rest;
     }},
    {47, "layoutHexagon", Method, "x, y, c Integer; no result", 0x60030022, 3,
     [](Hexolan& c, A a) -> Variant { c.layoutHexagon(asInt16(a[0]), asInt16(a[1]), asInt16(a[2])); return {}; }},
    {48, "layoutHexagon2", Method, "x, y, c Integer; no result", 0x60030023, 3,
     [](Hexolan& c, A a) -> Variant { c.layoutHexagon2(asInt16(a[0]), asInt16(a[1]), asInt16(a[2])); return {}; }},
    {49, "hexagonList", Method, "pstart, pend, x, y Integer; no result", 0x60030024, 4,
     [](Hexolan& c, A a) -> Variant {
         // hexagonList advances x through a reference to a 16-bit integer, which the variant may
         // not hold, so a converted local stands in for it and is stored back afterwards.
         std::int16_t x = asInt16(a[2]);
         c.hexagonList(asInt16(a[0]), asInt16(a[1]), x, asInt16(a[3]));
         a[2] = x; // by reference: the caller's x moves past the modules laid out
         return {};
     }},
    {50, "create_layout", Method, "no parameters; no result", 0x60030025, 0, [](Hexolan& c, A) -> Variant { c.create_layout(); return {}; }},
    {51, "paintModule", Method, "x, y Integer, pattern variant, c colour; no result", 0x60030026, 4,
     [](Hexolan& c, A a) -> Variant {
         // An empty argument means no pattern and is passed on as nullopt. Anything else has to be
         // a two-dimensional array, or asPattern throws; the pattern is copied into the optional.
         const std::optional<drawing::HexagonPattern> pattern =
             std::holds_alternative<std::monostate>(a[2]) ? std::nullopt : std::optional(asPattern(a[2]));
         c.paintModule(asInt16(a[0]), asInt16(a[1]), pattern, asColour(a[3], "paintModule's c"));
         return {};
     }},
    {52, "createPattern", Method, "no parameters; result variant", 0x60030027, 0, [](Hexolan& c, A) -> Variant { return c.createPattern(); }},
    {53, "userProvidedPattern", Get, "result Boolean", 0x68030000, 0, [](Hexolan& c, A) -> Variant { return c.userProvidedPattern(); }},
    {54, "userProvidedPattern", Let, "Boolean", 0x68030000, 1, [](Hexolan& c, A a) -> Variant { c.setUserProvidedPattern(asBool(a[0])); return {}; }},
    {55, "paintBarcode", Method, "no parameters; no result", 0x60030028, 0, [](Hexolan& c, A) -> Variant { c.paintBarcode(); return {}; }},
    {56, "saveToBMP", Method, "f text; result Integer", 0x6003002C, 1, [](Hexolan& c, A a) -> Variant { return c.saveToBMP(asText(a[0])); }},
    {57, "setSize", Method, "w, h Integer; no result", 0x6003002D, 2,
     [](Hexolan& c, A a) -> Variant { c.setSize(asInt16(a[0]), asInt16(a[1])); return {}; }},
};
// clang-format on
static_assert(std::size(kMembers) == 57);

// Compares without regard to case, so "MODE" finds "Mode". The sizes are compared first because
// std::equal takes its length from a alone and would run past a shorter b. The casts to unsigned
// char are needed because tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// The table has static storage, so this span and the pointers returned by find() stay valid for
// the whole run of the program.
std::span<const Member> members() noexcept { return kMembers; }

// The name alone is not enough, since a property that can be read and written has two rows: "Mode"
// is row 6 for Let and row 7 for Get. A name that exists only under another kind, such as "encode"
// asked for as Get, yields nullptr. Callers have to test for that before they use the result.
const Member* find(std::string_view name, Kind kind) noexcept {
    for (const Member& m : kMembers) {
        if (m.kind == kind && sameName(m.name, name)) return &m;
    }
    return nullptr;
}

// The Get and Let rows of one property share a dispid, 0x6803000E for Mode for example, so the
// kind is needed here as well to choose between them. An unknown pair gives nullptr.
const Member* find(std::int32_t dispid, Kind kind) noexcept {
    for (const Member& m : kMembers) {
        if (m.kind == kind && m.dispid == dispid) return &m;
    }
    return nullptr;
}

// Checks the argument count and then runs the row's function, which converts the arguments and
// calls the control. The table functions index their arguments without looking at the size, so
// they depend on this check and should be reached through here. The span is writable: members with
// by-reference parameters store their results in it, so the caller has to keep the array to see
// them.
Variant invoke(Hexolan& control, const Member& member, std::span<Variant> args) {
    if (args.size() != static_cast<std::size_t>(member.arity)) {
        // Puts the standard text and ": " in front by hand, the same form the Error factories
        // produce, so Error::detail() returns just the part that names the member and the counts.
        throw Error(Error::kWrongArguments, Error::standardDescription(Error::kWrongArguments) + ": " +
                                                std::string(member.name) + " takes " + std::to_string(member.arity) +
                                                " arguments, not " + std::to_string(args.size()));
    }
    return member.invoke(control, args);
}

// Looks the member up by name and kind, then leaves the count check and the call to the overload
// above. A property asked for in a direction it lacks, such as Let for PreferredWidth, fails in
// the same way as an unknown name, before the arguments are looked at.
Variant invoke(Hexolan& control, std::string_view name, Kind kind, std::span<Variant> args) {
    const Member* member = find(name, kind);
    if (!member) {
        throw Error(Error::kNoSuchMember, Error::standardDescription(Error::kNoSuchMember) + ": " + std::string(name));
    }
    return invoke(control, *member, args);
}

} // namespace hexolan::dispatch
