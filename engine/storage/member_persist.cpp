/*
 * Moves single named values between memory and a GPersistState, which decides whether a call saves
 * or loads and whether the form is binary or text. Integers and floats arrive here once the
 * header's inline attempt has declined them; points, sizes, rectangles and vectors make that
 * attempt here, in Transfer. Both then meet in TransferSlowly, which hands over raw bytes or goes
 * through a pair of format and parse functions. Bools take that road only as text, while
 * four-character codes, strings and value names have routes of their own.
 */
#include "engine/storage/member_persist.h"

#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/string_utils.h"
#include "engine/core/text_forms.h"
#include "engine/core/vector3.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// A scalar helper the long way: raw bytes through the form, or text formatted when saving and
// parsed when loading. The default comes by value, so the caller's fast path keeps it in a
// register and ends in a jump here.
template <class T, class Format, class Parse>
[[gnu::noinline]] bool TransferSlowly(GPersistState& s, const char* name, T& value, T def,
                                      Format format, Parse parse) {
    if (!s.IsText()) {
        if (s.PersistBytes(name, &value, sizeof(T)))
            return true;
        // The whole default goes in, so a read that stops partway cannot leave a mix of old and
        // new bytes in the value.
        value = def;
        return false;
    }
    if (s.IsSaving()) {
        std::string text = format(value);
        return s.PersistString(name, text);
    }
    std::string text;
    // Parsing fills a local, so a parser that fails after storing something never touches the
    // caller's value.
    T parsed{};
    // The order matters: the text is parsed only once the state has delivered it. A missing entry
    // and an unreadable one end alike, with the default and false.
    if (!s.PersistString(name, text) || !parse(text.c_str(), parsed)) {
        value = def;
        return false;
    }
    value = parsed;
    return true;
}

// The same for points, rectangles and vectors, whose helpers stay here: the fast part calls
// nothing, so it needs no stack frame, and everything else is one jump to the long way.
template <class T, class Format, class Parse>
bool Transfer(GPersistState& s, const char* name, T& value, const T& def, Format format,
              Parse parse) {
    // Short-circuiting makes this one attempt at each step: append when saving to memory, take
    // when loading from it, else the long way. A true from the first part must mean the bytes are
    // already moved, or the value would be transferred twice.
    return member_persist_detail::AppendOrTake(s, value) ||
           TransferSlowly(s, name, value, T(def), format, parse);
}

// Taking long long lets one function serve signed and unsigned callers: a uint32_t of 4294967295
// keeps its value instead of turning into -1.
std::string IntText(long long v) {
    return std::to_string(v);
}

} // namespace

// A binary bool goes through PersistRawBool, default included, and so bypasses the raw copy of
// sizeof(T) bytes. Text is written as "true" or "false"; reading accepts whatever ParseBoolText
// does.
bool PersistBool(GPersistState& s, const char* name, bool& value, bool def) {
    if (!s.IsText())
        return s.PersistRawBool(name, value, def);
    return Transfer(
        s, name, value, def, [](bool v) { return std::string(v ? "true" : "false"); },
        [](const char* t, bool& v) { return ParseBoolText(t, v); });
}

bool member_persist_detail::TransferUInt(GPersistState& s, const char* name, uint32_t& value,
                                         uint32_t def) {
    return TransferSlowly(
        s, name, value, def, [](uint32_t v) { return IntText(v); },
        [](const char* t, uint32_t& v) { return ParseUIntText(t, v); });
}

bool member_persist_detail::TransferInt(GPersistState& s, const char* name, int& value, int def) {
    return TransferSlowly(
        s, name, value, def, [](int v) { return IntText(v); },
        [](const char* t, int& v) { return ParseIntText(t, v); });
}

bool member_persist_detail::TransferShort(GPersistState& s, const char* name, int16_t& value,
                                          int16_t def) {
    return TransferSlowly(
        s, name, value, def, [](int16_t v) { return IntText(v); },
        [](const char* t, int16_t& v) {
            long long n = 0;
            // The range runs from the signed minimum to the unsigned maximum, so a 16-bit pattern
            // may be spelled either way. Text "65535" and text "-1" both load as -1; "65536" and
            // "-32769" are refused and give the default.
            if (!ParseLongText(t, n) || n < INT16_MIN || n > UINT16_MAX)
                return false;
            v = static_cast<int16_t>(static_cast<uint16_t>(n));
            return true;
        });
}

bool member_persist_detail::TransferUShort(GPersistState& s, const char* name, uint16_t& value,
                                           uint16_t def) {
    return TransferSlowly(
        s, name, value, def, [](uint16_t v) { return IntText(v); },
        [](const char* t, uint16_t& v) {
            long long n = 0;
            // Unlike the signed version, this takes no negative spelling: "-1" gives the default,
            // not 65535.
            if (!ParseLongText(t, n) || n < 0 || n > UINT16_MAX)
                return false;
            v = static_cast<uint16_t>(n);
            return true;
        });
}

bool member_persist_detail::TransferFloat(GPersistState& s, const char* name, float& value,
                                          float def) {
    return TransferSlowly(s, name, value, def, FloatToString,
                          [](const char* t, float& v) { return ParseFloatText(t, v); });
}

bool member_persist_detail::TransferHexInt(GPersistState& s, const char* name, uint32_t& value,
                                           uint32_t def) {
    return TransferSlowly(
        s, name, value, def,
        [](uint32_t v) {
            char b[16];
            // Eight digits, zero-padded: 255 becomes "0x000000FF". That is ten characters and a
            // terminator, so the buffer of 16 always suffices. Reading uses the same parser as
            // TransferUInt.
            std::snprintf(b, sizeof b, "0x%08X", v);
            return std::string(b);
        },
        [](const char* t, uint32_t& v) { return ParseUIntText(t, v); });
}

// As text the code stands between single quotes, highest byte first: 0x41424344 is written as
// 'ABCD'. The binary form is the integer's four bytes as they lie in memory, so on a little-endian
// machine they come in the opposite order.
bool PersistFourCC(GPersistState& s, const char* name, uint32_t& value, uint32_t def) {
    if (!s.IsText()) {
        if (s.PersistBytes(name, &value, 4))
            return true;
        value = def;
        return false;
    }
    std::string text;
    if (s.IsSaving()) {
        text = "'";
        for (int shift = 24; shift >= 0; shift -= 8)
            text += static_cast<char>((value >> shift) & 0xFF);
        text += "'";
        return s.PersistString(name, text);
    }
    if (!s.PersistString(name, text)) {
        value = def;
        return false;
    }
    // The size test must come first, since front() and back() are undefined on an empty string.
    // Six is four characters and two quotes.
    if (text.size() != 6 || text.front() != '\'' || text.back() != '\'')
        return false;
    uint32_t v = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed; 0xE9 would
    // otherwise become 0xFFFFFFE9 and set all the higher bits gathered so far.
    for (int i = 1; i <= 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    value = v;
    return true;
}

namespace {
// Treats a struct as N consecutive fields of type E, written as a comma-separated list in memory
// order: a GPoint of 3 and -7 gives "3,-7". The order of the members in T is therefore part of the
// text format, and of the binary one, which copies the struct whole.
template <class T, class E, int N>
bool PersistIntFields(GPersistState& s, const char* name, T& value, const T& def) {
    // Guards the memcpy calls below: a member added to T, or padding, stops the build instead of
    // leaving bytes uncopied or running past the array.
    static_assert(sizeof(T) == sizeof(E) * N);
    return Transfer(
        s, name, value, def,
        [](const T& v) {
            E fields[N];
            std::memcpy(fields, &v, sizeof fields);
            std::string text;
            for (int i = 0; i < N; ++i) {
                if (i > 0)
                    text += ',';
                // Floats use the same function as single floats do; std::to_string would cut them
                // to six decimals and turn 0.0000001 into "0.000000".
                if constexpr (std::is_same_v<E, float>)
                    text += FloatToString(fields[i]);
                else
                    text += std::to_string(fields[i]);
            }
            return text;
        },
        [](const char* t, T& v) {
            E fields[N];
            bool ok;
            if constexpr (std::is_same_v<E, float>)
                ok = ParseFloatList(t, fields, N);
            else
                ok = ParseIntList(t, fields, N);
            // The fields may be only partly filled after a failed parse, so they are copied out
            // only on success.
            if (ok)
                std::memcpy(&v, fields, sizeof fields);
            return ok;
        });
}
} // namespace

bool PersistPoint(GPersistState& s, const char* name, GPoint& value, const GPoint& def) {
    return PersistIntFields<GPoint, int32_t, 2>(s, name, value, def);
}
bool PersistSize(GPersistState& s, const char* name, GSize& value, const GSize& def) {
    return PersistIntFields<GSize, int32_t, 2>(s, name, value, def);
}
bool PersistRect(GPersistState& s, const char* name, GRect& value, const GRect& def) {
    return PersistIntFields<GRect, int32_t, 4>(s, name, value, def);
}
bool PersistFloatPoint(GPersistState& s, const char* name, GFloatPoint& value,
                       const GFloatPoint& def) {
    return PersistIntFields<GFloatPoint, float, 2>(s, name, value, def);
}
bool PersistFloatRect(GPersistState& s, const char* name, GFloatRect& value,
                      const GFloatRect& def) {
    return PersistIntFields<GFloatRect, float, 4>(s, name, value, def);
}
bool PersistVector(GPersistState& s, const char* name, GVector3& value, const GVector3& def) {
    return PersistIntFields<GVector3, float, 3>(s, name, value, def);
}

// A null default counts as an empty string, because assigning a null pointer to std::string is
// undefined.
bool PersistString(GPersistState& s, const char* name, std::string& value, const char* def,
                   bool multiLine) {
    if (s.PersistString(name, value, multiLine))
        return true;
    value = def != nullptr ? def : "";
    return false;
}

bool PersistName32(GPersistState& s, const char* name, char (&value)[32], const char* def) {
    if (s.PersistStringBuffer(name, value, 32))
        return true;
    // The bound of 32 matches the array in the signature and has to change with it, as does the
    // size passed above.
    CopyTextBounded(value, def != nullptr ? def : "", 32);
    return false;
}

bool PersistBoolOrFalse(GPersistState& s, const char* name, bool& value) {
    return PersistBool(s, name, value, false);
}
// Goes through a GSize, so the point is stored as two integers, x then y, in the form PersistSize
// gives. The copy back also runs when saving, where it returns the same numbers; after a failed
// load it brings in the fields of a default GSize.
bool PersistPointOrZero(GPersistState& s, const char* name, GPoint& value) {
    GSize size(value.x, value.y);
    const bool ok = PersistSize(s, name, size, GSize());
    value = GPoint(size.cx, size.cy);
    return ok;
}
bool PersistRectOrZero(GPersistState& s, const char* name, GRect& value) {
    return PersistRect(s, name, value, GRect());
}
bool PersistStringOrEmpty(GPersistState& s, const char* name, std::string& value) {
    return PersistString(s, name, value, "");
}

bool PersistValueName(GPersistState& s, const char* name, int& value, const char* (*nameOf)(int),
                      int count, int missing) {
    // When saving, nameOf must return a real string for the current value, since a std::string
    // cannot be built from null. The value itself is not changed by a save.
    std::string text = s.IsSaving() ? nameOf(value) : "";
    // If nothing can be read, the text becomes the name of the missing value, so the search below
    // still runs but ok stays false.
    const bool ok = PersistString(s, name, text, nameOf(missing));
    if (s.IsSaving())
        return ok;
    value = missing;
    for (int i = 0; i < count; ++i)
        if (EqualNoCase(text, nameOf(i))) {
            // The first match wins when two values share a name. Returning ok rather than true
            // keeps a default found in the table apart from a name really read: with missing at 0
            // and no entry stored, the value is 0 and the result false.
            value = i;
            return ok;
        }
    // The default's own name (a value outside the table, such as "none") resolves to it; any
    // other name is one this program does not know.
    return ok && EqualNoCase(text, nameOf(missing));
}
