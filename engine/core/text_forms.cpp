/*
 * Turns values into text and back, so that they can be stored as plain strings. Most number
 * writers go through Format, which sizes its result by itself; the number readers use the C
 * library's conversions and then saturate or range-check the result where the target is narrower.
 * Vectors, points, sizes and rectangles are comma lists read by ReadList, which is handed the
 * reader for one element. The list readers write to out even when they fail, so the returned flag
 * has to be tested before the value is used. Nothing is kept between calls.
 */
#include "engine/core/text_forms.h"

#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/string_utils.h"
#include "engine/core/vector3.h"
#include "platform/os/codepage.h"

#include <cerrno>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The 64-bit result leaves room for callers to test or saturate narrower ranges. Without digits it
// is 0 and *end equals text, which is how StringToHandle notices a missing number.
int64_t ParseSigned(const char* text, int base, const char** end = nullptr) {
    char* stop = nullptr;
    const long long v = std::strtoll(text, &stop, base);
    if (end != nullptr)
        *end = stop;
    return v;
}

int32_t Saturate32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// The unsigned conversion of a 32-bit C library: a magnitude beyond 32 bits saturates, a
// minus sign negates modulo 2^32.
uint32_t ParseUnsigned32(const char* text, int base, const char** end = nullptr) {
    const char* p = text;
    // Blanks and sign are taken by hand because the sign has to be applied to 32 bits, after the
    // range test.
    while (IsSpaceChar(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    char* stop = nullptr;
    // strtoull sets errno on overflow but does not reset it on success, so an older ERANGE would
    // look like a new one.
    errno = 0;
    const unsigned long long v = std::strtoull(p, &stop, base);
    if (end != nullptr)
        *end = stop == p ? text : stop;
    if (stop == p)
        return 0;
    // Tested before the sign is applied, so "-4294967296" also gives UINT32_MAX, while "-1" passes
    // with u = 1 and becomes 4294967295.
    if (errno == ERANGE || v > UINT32_MAX)
        return UINT32_MAX;
    const uint32_t u = static_cast<uint32_t>(v);
    return negative ? static_cast<uint32_t>(0u - u) : u;
}

// Moves the caller's pointer past the prefix. It looks at the very first characters only: with a
// blank or a sign ahead of "0x" the base stays 10 and the number reads as 0.
int BaseOf(const char*& text) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        return 16;
    }
    return 10;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char small[128];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses args up, so a second pass needs its own copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    // n leaves out the NUL, so 127 characters still fit. The largest double under "%lf" takes 316
    // and needs the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, copy);
        out.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    return out;
}

// Each reader gives the number of characters it read: a cursor set from strtod's end
// pointer is taken by GCC's optimizer for a pointer to that local.
float ReadFloatAt(const char* at, std::size_t& used) {
    char* stop = nullptr;
    const double v = std::strtod(at, &stop);
    used = static_cast<std::size_t>(stop - at);
    return NarrowToFloat(v);
}

int32_t ReadIntAt(const char* at, std::size_t& used) {
    char* stop = nullptr;
    const long long v = std::strtoll(at, &stop, 10);
    used = static_cast<std::size_t>(stop - at);
    return Saturate32(v);
}

// Reads count values, each followed by a "," searched anywhere ahead (but the last).
template <class T, class Read> bool ReadList(const char* text, T* out, int count, Read read) {
    if (text == nullptr)
        return false;
    const char* cursor = text;
    // With three values "1,,3" gives 1, 0, 3: the empty entry reads as 0 with used 0, and the
    // search still finds the comma after it. Text between a number and its comma is skipped, and
    // text after the last number is not looked at.
    for (int i = 0; i < count; ++i) {
        std::size_t used = 0;
        out[i] = read(cursor, used);
        cursor += used;
        if (i + 1 < count) {
            const char* comma = std::strchr(cursor, ',');
            // The entries read so far are already in out. The callers start from zeros, so "1,2"
            // read as three values leaves 1, 2, 0 and gives false.
            if (comma == nullptr)
                return false;
            cursor = comma + 1;
        }
    }
    return true;
}

} // namespace

std::string BoolToString(bool value) {
    return value ? "true" : "false";
}

bool StringToBool(const char* text, bool& out) {
    if (text == nullptr || *text == '\0')
        return false;
    const char c = *text;
    // Any number but 0 is true; for words the first letter alone decides, and out is left as it
    // was on failure.
    if (IsDigit(c)) {
        out = ParseSigned(text, 10) != 0;
        return true;
    }
    if (c == 'T' || c == 't' || c == 'Y' || c == 'y') {
        out = true;
        return true;
    }
    if (c == 'F' || c == 'f' || c == 'N' || c == 'n') {
        out = false;
        return true;
    }
    return false;
}

std::string CharToString(char value) {
    return std::string(1, value);
}

bool StringToChar(const char* text, char& out) {
    if (text == nullptr || *text == '\0')
        return false;
    out = *text;
    return true;
}

std::string ByteToString(uint8_t value) {
    return Format("%u", unsigned{value});
}

bool StringToByte(const char* text, uint8_t& out) {
    if (text == nullptr)
        return false;
    // "-1" wraps to 4294967295 and is refused by the range test. Text without digits gives 0 and
    // success.
    const uint32_t v = ParseUnsigned32(text, 10);
    if (v > 255)
        return false;
    out = static_cast<uint8_t>(v);
    return true;
}

std::string ShortToString(int16_t value) {
    return Format("%d", int{value});
}

bool StringToShort(const char* text, int16_t& out) {
    if (text == nullptr)
        return false;
    const int64_t v = ParseSigned(text, 10);
    if (v < -32768 || v > 32767)
        return false;
    out = static_cast<int16_t>(v);
    return true;
}

std::string UShortToString(uint16_t value) {
    return Format("%u", unsigned{value});
}

bool StringToUShort(const char* text, uint16_t& out) {
    if (text == nullptr)
        return false;
    const uint32_t v = ParseUnsigned32(text, 10);
    if (v > 65535)
        return false;
    out = static_cast<uint16_t>(v);
    return true;
}

std::string IntToString(int32_t value) {
    return Format("%d", value);
}

bool StringToInt(const char* text, int32_t& out) {
    if (text == nullptr)
        text = "";
    const int base = BaseOf(text);
    // "0xFFFFFFFF" is 4294967295 at this point and saturates to 2147483647, not to -1.
    out = Saturate32(ParseSigned(text, base));
    return true;
}

std::string UIntToString(uint32_t value) {
    return Format("%u", value);
}

std::string ULongToString(uint32_t value) {
    return Format("%u", value);
}

bool StringToUInt(const char* text, uint32_t& out) {
    if (text == nullptr)
        text = "";
    const int base = BaseOf(text);
    out = ParseUnsigned32(text, base);
    return true;
}

bool StringToUnsigned(const char* text, uint32_t& out) {
    return StringToUInt(text, out);
}

std::string FloatToString(float value) {
    std::string text = Format("%f", static_cast<double>(value));
    float back = 0.0f;
    StringToFloat(text.c_str(), back);
    // "%f" keeps six decimals: 0.5 survives, but 0.0000001 prints as 0.000000, reads back as 0 and
    // takes the form below, whose nine significant digits bring any finite float back exactly. A
    // NaN never equals what was read back, so value != value lets its text through here.
    if (back == value || value != value)
        return text;
    return Format("%.9g", static_cast<double>(value));
}

bool StringToFloat(const char* text, float& out) {
    out = text != nullptr ? NarrowToFloat(std::strtod(text, nullptr)) : 0.0f;
    return true;
}

std::string DoubleToString(double value) {
    std::string text = Format("%lf", value);
    // The same scheme as FloatToString, with the 17 significant digits a double needs to read back
    // unchanged.
    if (std::strtod(text.c_str(), nullptr) == value || value != value)
        return text;
    return Format("%.17g", value);
}

bool StringToDouble(const char* text, double& out) {
    out = text != nullptr ? std::strtod(text, nullptr) : 0.0;
    return true;
}

std::string Vector3ToString(const GVector3& v) {
    return FloatToString(v.x) + "," + FloatToString(v.y) + "," + FloatToString(v.z);
}

bool StringToVector3(const char* text, GVector3& out) {
    float v[3] = {};
    const bool ok = ReadList(text, v, 3, ReadFloatAt);
    out = GVector3(v[0], v[1], v[2]);
    return ok;
}

std::string FloatPointToString(const GFloatPoint& p) {
    return FloatToString(p.x) + "," + FloatToString(p.y);
}

bool StringToFloatPoint(const char* text, GFloatPoint& out) {
    float v[2] = {};
    const bool ok = ReadList(text, v, 2, ReadFloatAt);
    out = GFloatPoint(v[0], v[1]);
    return ok;
}

std::string RectToString(const GRect& r) {
    return Format("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
}

bool StringToRect(const char* text, GRect& out) {
    int32_t v[4] = {};
    const bool ok = ReadList(text, v, 4, ReadIntAt);
    out = GRect(v[0], v[1], v[2], v[3]);
    return ok;
}

std::string FloatRectToString(const GFloatRect& r) {
    return FloatToString(r.left) + "," + FloatToString(r.top) + "," + FloatToString(r.right) + "," +
           FloatToString(r.bottom);
}

bool StringToFloatRect(const char* text, GFloatRect& out) {
    float v[4] = {};
    const bool ok = ReadList(text, v, 4, ReadFloatAt);
    out = GFloatRect(v[0], v[1], v[2], v[3]);
    return ok;
}

std::string PointToString(const GPoint& p) {
    return Format("%d,%d", p.x, p.y);
}

bool StringToPoint(const char* text, GPoint& out) {
    int32_t v[2] = {};
    const bool ok = ReadList(text, v, 2, ReadIntAt);
    out = GPoint(v[0], v[1]);
    return ok;
}

std::string SizeToString(const GSize& s) {
    return Format("%d,%d", s.cx, s.cy);
}

bool StringToSize(const char* text, GSize& out) {
    int32_t v[2] = {};
    const bool ok = ReadList(text, v, 2, ReadIntAt);
    out = GSize(v[0], v[1]);
    return ok;
}

std::string HandleToString(GHandle handle) {
    if (handle == 0)
        return {};
    return Format("%u:%u", unsigned{HandleIndex(handle)}, unsigned{HandleSerial(handle)});
}

bool StringToHandle(const char* text, GHandle& out) {
    // Empty text is the written form of 0 and succeeds; a malformed text leaves 0 as well, so only
    // the returned flag tells them apart.
    out = 0;
    if (text == nullptr || *text == '\0')
        return true;
    const char* p = text;
    const int64_t index = ParseSigned(p, 10, &p);
    if (p == text || *p != ':')
        return false;
    const char* second = p + 1;
    const int64_t serial = ParseSigned(second, 10, &p);
    if (p == second)
        return false;
    // Each part fills 16 bits: anything else would spill into the other part.
    if (index < 0 || index > 0xFFFF || serial < 0 || serial > 0xFFFF)
        return false;
    out = MakeHandle(static_cast<uint16_t>(index), static_cast<uint16_t>(serial));
    return true;
}

std::string WideToString(const char16_t* text, int length) {
    std::string out;
    if (text == nullptr)
        return out;
    size_t n = 0;
    if (length < 0) {
        while (text[n] != 0)
            ++n;
    } else {
        n = static_cast<size_t>(length);
    }
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        // A high and a low surrogate make one code point, so a pair gives one output character:
        // D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired half goes on as it
        // is.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        const unsigned char c = plat::CodePointToAnsi(cp);
        // A 0 from CodePointToAnsi is taken as no counterpart and becomes '?', so a true NUL has
        // to be recognised by cp first.
        out += cp == 0 ? '\0' : c != 0 ? static_cast<char>(c) : '?';
    }
    return out;
}

bool StringToWide(const char* text, char16_t* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0)
        return false;
    buffer[0] = 0;
    if (text == nullptr)
        return true;
    const std::string utf8 = plat::AnsiToUtf8(text);
    int used = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        size_t len = 1;
        // Lead bytes of three-byte sequences are also above 0xC0, so they are tested first. The
        // euro sign, 0x80 in Windows-1252, is E2 82 AC in UTF-8 and gives 0x20AC. No Windows-1252
        // character lies beyond 0xFFFF, so one unit holds each of them.
        if (c >= 0xE0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            len = 2;
        }
        // One unit stays free for the NUL: with capacity 4, "abcd" stops at used 3 and becomes
        // "abc".
        if (used + 1 >= capacity) {
            buffer[used] = 0;
            return false;
        }
        buffer[used++] = static_cast<char16_t>(cp);
        i += len;
    }
    buffer[used] = 0;
    return true;
}

std::string GuidToString(const GGuid& g) {
    return Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, unsigned{g.data2},
                  unsigned{g.data3}, unsigned{g.data4[0]}, unsigned{g.data4[1]},
                  unsigned{g.data4[2]}, unsigned{g.data4[3]}, unsigned{g.data4[4]},
                  unsigned{g.data4[5]}, unsigned{g.data4[6]}, unsigned{g.data4[7]});
}

bool StringToGuid(const char* text, GGuid& out) {
    // 38 is 32 hex digits, 4 dashes and 2 braces; with the length settled, the loops below cannot
    // run past the end.
    if (text == nullptr || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}')
        return false;
    static const int kGroups[] = {8, 4, 4, 4, 12};
    uint8_t bytes[16] = {};
    int b = 0;
    const char* p = text + 1;
    for (int g = 0; g < 5; ++g) {
        for (int k = 0; k < kGroups[g]; k += 2) {
            int v = 0;
            for (int h = 0; h < 2; ++h) {
                const char c = *p++;
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                if (d < 0)
                    return false;
                v = v * 16 + d;
            }
            bytes[b++] = static_cast<uint8_t>(v);
        }
        if (g < 4 && *p++ != '-')
            return false;
    }
    GGuid g;
    // The bytes lie in text order, highest first. Shifting gives the same number on any machine,
    // "00112233" becoming 0x00112233, where a plain memcpy would reverse it on a little-endian
    // one.
    g.data1 =
        uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    g.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    g.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.data4, bytes + 8, 8);
    out = g;
    return true;
}

std::string NameWithCreatorToString(const char* name, int creator) {
    return std::string(name ? name : "") + "/" + IntToString(creator);
}

bool StringToNameWithCreator(const char* text, std::string& name, int& creator) {
    if (text == nullptr)
        return false;
    const char* slash = std::strchr(text, '/');
    if (slash == nullptr)
        return false;
    name.assign(text, static_cast<size_t>(slash - text));
    // "door/12" gives "door" and 12; without digits after the slash the creator is 0 and the call
    // still succeeds.
    creator = Saturate32(ParseSigned(slash + 1, 10));
    return true;
}
