/*
 * Compares, copies, trims and parses byte strings with its own ASCII rules for letter case and
 * blanks. The case-blind comparisons on pointers end in StrCompareNoCase; those on string views
 * test eight bytes at a time and finish byte by byte. The token parsers form a chain: each takes a
 * cursor into a writable text, lets NextCommaToken cut one field off it and returns the cursor for
 * the next call, or null when it found nothing usable. That cursor is the only state between
 * calls.
 */
#include "engine/core/string_utils.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSpaceChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Letters are ordered by their small form as unsigned bytes, so '_' (0x5F) comes before 'B', which
// counts as 'b' (0x62), and bytes from 0x80 up come last. A table for the case-blind
// FindNameBinary must be sorted in this order.
int StrCompareNoCase(const char* a, const char* b, int n) {
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    for (int i = 0; n < 0 || i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // The bytes are equal here, so a NUL in one text is the end of both; going on would read
        // past them.
        if (ca == 0)
            break;
    }
    return 0;
}

bool StrEqualNoCase(const char* a, const char* b, int n) {
    return StrCompareNoCase(a, b, n) == 0;
}

bool StrNotEqualNoCase(const char* a, const char* b, int n) {
    return StrCompareNoCase(a, b, n) != 0;
}

bool StrEqual(const char* a, const char* b, int n) {
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    return n < 0 ? std::strcmp(a, b) == 0 : std::strncmp(a, b, static_cast<size_t>(n)) == 0;
}

bool IsEqualNoCase(const char* a, const char* b) {
    return StrCompareNoCase(a, b, -1) == 0;
}

namespace {
// Eight bytes with their ASCII capitals made small; bytes of 0x80 and above stay as they are.
std::uint64_t LowerAscii8(std::uint64_t x) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // Clearing the top bits first keeps each byte's sum below 0x100, so no carry reaches its
    // neighbour. Adding 0x3F sets the top bit from 'A' (0x41) up, adding 0x25 sets it from 0x5B,
    // the byte after 'Z'.
    const std::uint64_t low7 = x & ~kHigh;
    const std::uint64_t atLeastA = (low7 + 0x3F3F3F3F3F3F3F3Full) & kHigh;
    const std::uint64_t pastZ = (low7 + 0x2525252525252525ull) & kHigh;
    // A capital is flagged with 0x80, which shifted right by two is 0x20, the distance to the
    // small letter: 0x41 becomes 0x61. Masking with ~x drops the bytes of 0x80 and above.
    return x | ((atLeastA & ~pastZ & ~x) >> 2);
}
} // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    // Whole words while they match; the first that differs is ordered byte by byte below.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y && LowerAscii8(x) != LowerAscii8(y))
            break;
    }
    // Starts at the word that differed, or at the tail shorter than eight bytes. Ordering the
    // words as numbers would depend on the machine's byte order instead of the first differing
    // character.
    for (; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y && LowerAscii8(x) != LowerAscii8(y))
            return false;
    }
    for (; i < a.size(); ++i)
        if (a[i] != b[i] && ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) < 0;
}

bool CopyTextBounded(char* dest, const char* src, size_t size, int length) {
    if (dest == nullptr || size == 0)
        return false;
    if (src == nullptr)
        src = "";
    // The source may go on past `length`; only that many characters are taken and the
    // copy is always terminated here rather than trusting a NUL in the source.
    size_t want = 0;
    if (length < 0) {
        want = std::strlen(src);
    } else {
        const void* nul = std::memchr(src, 0, static_cast<size_t>(length));
        want = nul ? static_cast<size_t>(static_cast<const char*>(nul) - src)
                   : static_cast<size_t>(length);
    }
    // The NUL needs a byte of its own: with size 4, "abcd" has want 4, does not fit and becomes
    // "abc".
    const bool fits = want < size;
    const size_t n = fits ? want : size - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
    return fits;
}

bool CopyStringToBuffer(char* dest, const std::string& src, size_t size) {
    return CopyTextBounded(dest, src.c_str(), size, static_cast<int>(src.size()));
}

bool CopyTextField(int, int, char* dest, const char* src, size_t size, int length) {
    return CopyTextBounded(dest, src, size, length);
}

std::string StringRight(const std::string& s, int n) {
    if (n < 0 || static_cast<size_t>(n) >= s.size())
        return s;
    return s.substr(s.size() - static_cast<size_t>(n));
}

void TrimString(std::string& s) {
    size_t end = s.size();
    while (end > 0 && IsSpaceChar(s[end - 1]))
        --end;
    size_t begin = 0;
    // Bounded by end, so a text of blanks only leaves begin equal to end and becomes empty.
    while (begin < end && IsSpaceChar(s[begin]))
        ++begin;
    s = s.substr(begin, end - begin);
}

void LowerString(std::string& s) {
    for (char& c : s)
        c = ToLowerAscii(c);
}

void UpperString(std::string& s) {
    for (char& c : s)
        c = ToUpperAscii(c);
}

bool HasNoUpperCase(const std::string& s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z')
            return false;
    return true;
}

bool HasNoLowerCase(const std::string& s) {
    for (char c : s)
        if (c >= 'a' && c <= 'z')
            return false;
    return true;
}

char* SkipSpace(char* text) {
    if (text == nullptr)
        return nullptr;
    while (*text != '\0' && IsSpaceChar(*text))
        ++text;
    return text;
}

// For "12, 7" successive calls give "12", then "7" with the cursor on the final NUL, then null.
// Blanks are skipped before a field but kept after it, and an empty field between commas succeeds
// with an empty token.
char* NextCommaToken(char* dest, size_t size, char* text) {
    if (dest != nullptr && size > 0)
        dest[0] = '\0';
    text = SkipSpace(text);
    if (text == nullptr || *text == '\0')
        return nullptr;
    char* rest = std::strchr(text, ',');
    if (rest != nullptr)
        *rest++ = '\0';
    else
        rest = text + std::strlen(text);
    // A field longer than dest is cut, yet rest already points past the whole of it, so the next
    // call stays in step.
    if (dest != nullptr && size > 0)
        CopyTextBounded(dest, text, size);
    return rest;
}

namespace {
constexpr size_t kTokenSize = 80;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

char* ParseBoolToken(bool& out, char* text) {
    char token[kTokenSize];
    out = false;
    char* rest = NextCommaToken(token, sizeof token, text);
    if (rest == nullptr || !IsDigit(token[0]))
        return nullptr;
    out = std::strtoll(token, nullptr, 10) != 0;
    return rest;
}

char* ParseIntToken(int& out, char* text) {
    char token[kTokenSize];
    out = 0;
    char* rest = NextCommaToken(token, sizeof token, text);
    if (rest == nullptr || !(IsDigit(token[0]) || token[0] == '-'))
        return nullptr;
    out = ParseDecimalInt(token);
    return rest;
}

char* ParseFloatToken(float& out, char* text) {
    char token[kTokenSize];
    out = 0.0f;
    char* rest = NextCommaToken(token, sizeof token, text);
    if (rest == nullptr || std::sscanf(token, "%f", &out) != 1) {
        out = 0.0f;
        return nullptr;
    }
    return rest;
}

// On failure the components before the bad one keep their parsed values, the bad one is 0 and the
// later ones are untouched.
char* ParseVector3Token(float out[3], char* text) {
    for (int i = 0; i < 3; ++i) {
        text = ParseFloatToken(out[i], text);
        if (text == nullptr)
            return nullptr;
    }
    return text;
}

int FindNameLinear(const char* const* names, int count, const char* text, bool caseSensitive) {
    for (int i = 0; i < count; ++i) {
        if (caseSensitive ? StrEqual(names[i], text) : StrEqualNoCase(names[i], text))
            return i;
    }
    return -1;
}

// Needs names without nulls, sorted by the comparison used here: strcmp order when case matters,
// StrCompareNoCase order otherwise. Among equal names any one may be returned.
int FindNameBinary(const char* const* names, int count, const char* text, bool caseSensitive) {
    int lo = 0;
    int hi = count - 1;
    if (text == nullptr)
        text = "";
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c =
            caseSensitive ? std::strcmp(names[mid], text) : StrCompareNoCase(names[mid], text);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

const char* FindCharBounded(const char* text, char c, int length) {
    if (text == nullptr)
        return nullptr;
    for (int i = 0; i < length && text[i] != '\0'; ++i)
        if (text[i] == c)
            return text + i;
    return nullptr;
}

// strtoll limits the value to 64 bits and the tests below to 32, so "3000000000" gives 2147483647.
// Text after the digits is ignored.
int ParseDecimalInt(const char* text) {
    if (text == nullptr)
        return 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}

// A NaN fails both tests and goes through the cast as a NaN.
float NarrowToFloat(double value) {
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

float ParseDecimalFloat(const char* text) {
    return text == nullptr ? 0.0f : NarrowToFloat(std::strtod(text, nullptr));
}

const char* YesNoText(bool value) {
    return value ? "yes" : "no";
}

const char* TrueFalseText(bool value) {
    return value ? "true" : "false";
}
