/*
 * Splits description text in place and converts the pieces to strings, numbers, angles, vectors
 * and rectangles. Two cursors are kept: NextFieldToken moves one, while the token and braced
 * readers share the other, so fields can be split while a field's own tokens are being read.
 * Delimiters are overwritten with terminators, so the text must be writable and must outlive the
 * cursors and returned pointers. Readers reset their output first, and the typed ones build on
 * NextRawToken or ReadBracedParts.
 */
#include "engine/core/field_tokens.h"

#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/string_utils.h"
#include "engine/core/vector3.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Separate per thread, so parsing on one thread does not disturb another.
thread_local char* tFieldPos = nullptr;
thread_local char* tTokenPos = nullptr;

constexpr float kDegToRad = 0.017453292f;

// strtok on the saved token position: leading delimiters are skipped, the token ends at
// the next delimiter, which is overwritten.
char* NextRawToken(char* text, const char* delims) {
    char* p = text != nullptr ? text : tTokenPos;
    if (p == nullptr)
        return nullptr;
    // Runs of delimiters count as one: "a,,b" gives "a" and then "b", with no empty token between.
    p += std::strspn(p, delims);
    if (*p == '\0') {
        tTokenPos = nullptr;
        return nullptr;
    }
    char* end = p + std::strcspn(p, delims);
    if (*end != '\0') {
        *end = '\0';
        tTokenPos = end + 1;
    } else {
        // Left on the terminator, so the next call finds no token and clears the position.
        tTokenPos = end;
    }
    return p;
}

std::string Trimmed(const char* text) {
    std::string s(text);
    TrimString(s);
    return s;
}

// Takes the values of a braced group "{a, b, ...}" as raw texts.
bool ReadBracedParts(std::string* parts, int count, char* text) {
    char* p = text != nullptr ? text : tTokenPos;
    if (p == nullptr)
        return false;
    char* open = std::strchr(p, '{');
    if (open == nullptr) {
        tTokenPos = nullptr;
        return false;
    }
    char* close = std::strchr(open + 1, '}');
    if (close == nullptr) {
        tTokenPos = nullptr;
        return false;
    }
    *close = '\0';
    // The cursor moves past the brace before the values are split, so a group with too few values
    // is still consumed. In "{1, 2}, 5" it stops at ", 5", and the next plain token read skips
    // that comma.
    tTokenPos = close + 1;
    char* cur = open + 1;
    for (int i = 0; i < count; ++i) {
        // The last value takes everything left in the group: with count 2, "{1,2,3}" gives "1" and
        // "2,3". With count 1 the whole content is one text, commas included.
        char* comma = i + 1 < count ? std::strchr(cur, ',') : nullptr;
        if (i + 1 < count && comma == nullptr)
            return false;
        if (comma != nullptr)
            *comma = '\0';
        parts[i] = Trimmed(cur);
        if (comma != nullptr)
            cur = comma + 1;
    }
    return true;
}

} // namespace

bool IsBlankLine(const char* line) {
    // Null counts as blank here, but as neither a comment nor a section line below.
    return line == nullptr || line[std::strspn(line, " \t\n\r")] == '\0';
}

bool IsCommentLine(const char* line) {
    // The slashes must be the first two characters; only the section test skips leading blanks.
    return line != nullptr && line[0] == '/' && line[1] == '/';
}

bool IsSectionLine(const char* line) {
    return line != nullptr && line[std::strspn(line, " \t")] == '[';
}

char* NextFieldToken(char* text) {
    char* p = text != nullptr ? text : tFieldPos;
    if (p == nullptr)
        return nullptr;
    while (*p != '\0' && IsSpaceChar(*p))
        ++p;
    if (*p == '\0') {
        tFieldPos = nullptr;
        return nullptr;
    }
    // A flag and not a depth, so the first closing brace ends the group. "x, {1,2}, y" gives the
    // fields "x", "{1,2}" and "y". A newline ends the field even inside braces.
    bool inBraces = false;
    char* q = p;
    for (; *q != '\0'; ++q) {
        if (*q == '\n')
            break;
        if (*q == '{')
            inBraces = true;
        else if (*q == '}')
            inBraces = false;
        else if (*q == ',' && !inBraces)
            break;
    }
    if (*q != '\0') {
        *q = '\0';
        tFieldPos = q + 1;
    } else {
        tFieldPos = nullptr;
    }
    return p;
}

bool ReadKeyToken(char* line, std::string& out) {
    out.clear();
    if (line == nullptr) {
        // Null does not continue an earlier text here: it drops the saved position, so later
        // readers given no text fail too.
        tTokenPos = nullptr;
        return false;
    }
    // Only the key stops at "=": "pos = {1, 2}" gives "pos", and a braced reader can then go on
    // from the rest.
    const char* token = NextRawToken(line, ",=\n");
    if (token == nullptr)
        return false;
    out = Trimmed(token);
    return true;
}

bool ReadNextToken(std::string& out, char* text) {
    out.clear();
    const char* token = NextRawToken(text, ",\n");
    if (token == nullptr)
        return false;
    out = Trimmed(token);
    return true;
}

bool ReadBracedToken(std::string& out, char* text) {
    out.clear();
    return ReadBracedParts(&out, 1, text);
}

bool ReadIntToken(int& out, char* text) {
    out = 0;
    const char* token = NextRawToken(text, ",\n");
    if (token == nullptr)
        return false;
    // The result tells whether a token was there, not whether it was a number.
    out = ParseDecimalInt(token);
    return true;
}

bool ReadFloatToken(float& out, char* text) {
    out = 0.0f;
    const char* token = NextRawToken(text, ",\n");
    if (token == nullptr)
        return false;
    out = ParseDecimalFloat(token);
    return true;
}

bool ReduceDegrees(float degrees, float& out) {
    out = 0.0f;
    if (!std::isfinite(degrees))
        return false;
    // fmod instead of repeated steps of 360: a huge value from a data file must not spin.
    double d = std::fmod(static_cast<double>(degrees), 360.0);
    // 270 becomes -90, 540 leaves 180 and stays, and -180 becomes 180, so each direction has one
    // value.
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    out = static_cast<float>(d);
    return true;
}

bool ReadAngleToken(float& out, char* text) {
    float degrees = 0.0f;
    out = 0.0f;
    if (!ReadFloatToken(degrees, text))
        return false;
    // The input is passed by value, so using the same variable for the output is harmless.
    if (!ReduceDegrees(degrees, degrees))
        return false;
    out = degrees * kDegToRad;
    return true;
}

bool ReadBracedFloats(float* out, int count, char* text) {
    std::string parts[4];
    // parts holds four texts; any other count fails before out is touched.
    if (count < 1 || count > 4)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = 0.0f;
    if (!ReadBracedParts(parts, count, text))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = ParseDecimalFloat(parts[i].c_str());
    return true;
}

bool ReadBracedInts(int* out, int count, char* text) {
    std::string parts[4];
    if (count < 1 || count > 4)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = 0;
    if (!ReadBracedParts(parts, count, text))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = ParseDecimalInt(parts[i].c_str());
    return true;
}

bool ReadFloatPairToken(float& a, float& b, char* text) {
    float v[2];
    const bool ok = ReadBracedFloats(v, 2, text);
    // ReadBracedFloats zeroes v before it parses, so a failed read gives 0 for both.
    a = v[0];
    b = v[1];
    return ok;
}

bool ReadAnglePairToken(float& a, float& b, char* text) {
    float v[2];
    a = b = 0.0f;
    if (!ReadBracedFloats(v, 2, text))
        return false;
    if (!ReduceDegrees(v[0], a) || !ReduceDegrees(v[1], b)) {
        // The first angle may already be set when the second fails, so both are cleared.
        a = b = 0.0f;
        return false;
    }
    a *= kDegToRad;
    b *= kDegToRad;
    return true;
}

bool ReadVectorToken(GVector3& out, char* text) {
    float v[3];
    const bool ok = ReadBracedFloats(v, 3, text);
    out = GVector3(v[0], v[1], v[2]);
    return ok;
}

bool ReadFloatRectToken(GFloatRect& out, char* text) {
    float v[4];
    const bool ok = ReadBracedFloats(v, 4, text);
    // "{10, 20, 0, 5}" becomes 0, 5, 10, 20.
    out = GFloatRect(v[0] <= v[2] ? v[0] : v[2], v[1] <= v[3] ? v[1] : v[3],
                     v[0] <= v[2] ? v[2] : v[0], v[1] <= v[3] ? v[3] : v[1]);
    return ok;
}

bool ReadPointToken(GPoint& out, char* text) {
    int v[2];
    const bool ok = ReadBracedInts(v, 2, text);
    out = GPoint(v[0], v[1]);
    return ok;
}

bool ReadRectToken(GRect& out, char* text) {
    int v[4];
    const bool ok = ReadBracedInts(v, 4, text);
    // The values keep their written order, unlike in ReadFloatRectToken.
    out = GRect(v[0], v[1], v[2], v[3]);
    return ok;
}
