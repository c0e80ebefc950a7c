/*
 * Turns short pieces of text into tokens, words, numbers, key codes, window positions and packed
 * character codes. GTokenizer holds its own copy of the text and delimiters plus a position that
 * only moves forward, so its number readers use up a token just as NextToken does. The free
 * functions keep no state between calls. Key names and key codes are both looked up in one table,
 * whose sort order GetKeyCode depends on.
 */
#include "engine/core/text_parsers.h"

#include "engine/core/string_utils.h"

#include <cstring>

bool SkipPast(const char*& cursor, char c) {
    // A null cursor fails again instead of reaching strchr, so several calls can be chained and
    // only the last result checked.
    const char* found = cursor != nullptr ? std::strchr(cursor, c) : nullptr;
    // strchr finds the terminator when asked for '\0'; stepping past it would leave the string, so
    // that case counts as not found.
    if (found == nullptr || c == '\0') {
        cursor = nullptr;
        return false;
    }
    cursor = found + 1;
    return true;
}

std::string UnescapeString(const char* text) {
    std::string out;
    if (text == nullptr)
        return out;
    for (const char* p = text; *p != '\0'; ++p) {
        // A lone backslash at the very end is kept. The test also guarantees that the extra step
        // below never jumps over the terminator.
        if (*p != '\\' || p[1] == '\0') {
            out += *p;
            continue;
        }
        switch (p[1]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default:
            out += '\\';
            out += p[1];
            break;
        }
        // Uses up the second character of the pair, so an escaped backslash followed by n gives a
        // backslash and a plain n, not a newline.
        ++p;
    }
    return out;
}

int SplitWords(const char* text, std::vector<std::string>& out) {
    if (text == nullptr)
        return 0;
    int count = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0' || (p[0] == '/' && p[1] == '/'))
            break;
        const char* start = p;
        // The comment mark also ends a word it touches: "a b//c" gives "a" and "b".
        while (*p != '\0' && *p != ' ' && *p != '\t' && !(p[0] == '/' && p[1] == '/'))
            ++p;
        out.emplace_back(start, static_cast<size_t>(p - start));
        ++count;
    }
    return count;
}

GTokenizer::GTokenizer(const char* delimiters, const char* text, bool anyChar)
    : mDelimiters(delimiters ? delimiters : ""), mText(text ? text : ""),
      mExhausted(text == nullptr), mAnyChar(anyChar) {}

GTokenizer::~GTokenizer() = default;

bool GTokenizer::NextToken(std::string& out, bool trim) {
    out.clear();
    // A delimiter at the very end adds no empty token, but two in a row do: "a,,b," split at
    // commas gives "a", "", "b" and then false.
    if (mExhausted || mPosition >= mText.size())
        return false;
    size_t at = std::string::npos;
    if (mAnyChar)
        at = mText.find_first_of(mDelimiters, mPosition);
    else if (!mDelimiters.empty()) // an empty delimiter text would never move on
        at = mText.find(mDelimiters, mPosition);
    // The rest of the text is the last token. The position stays where it is, so the flag is what
    // stops the next call from returning it again.
    if (at == std::string::npos) {
        out = mText.substr(mPosition);
        mExhausted = true;
    } else {
        out = mText.substr(mPosition, at - mPosition);
        mPosition = at + (mAnyChar ? 1 : mDelimiters.size());
    }
    if (trim)
        TrimString(out);
    return true;
}

bool GTokenizer::NextInt(int& out, bool* found) {
    std::string token;
    // The result tells whether a token was there, found whether it held any text: the middle of
    // "1,,3" returns true with found false.
    const bool any = NextToken(token, true);
    if (found != nullptr)
        *found = !token.empty();
    if (!token.empty())
        out = ParseDecimalInt(token.c_str());
    return any;
}

bool GTokenizer::NextFloat(float& out, bool* found) {
    std::string token;
    const bool any = NextToken(token, true);
    if (found != nullptr)
        *found = !token.empty();
    if (!token.empty())
        out = ParseDecimalFloat(token.c_str());
    return any;
}

namespace {

struct KeyName {
    const char* name;
    int code;
};

// Sorted by name ignoring case: GetKeyCode searches it by halves.
constexpr KeyName kKeys[] = {
    {"alt", 0x12},        {"backspace", 0x08}, {"capslock", 0x14}, {"control", 0x11},
    {"delete", 0x2E},     {"down", 0x28},      {"end", 0x23},      {"enter", 0x0D},
    {"escape", 0x1B},     {"f1", 0x70},        {"f10", 0x79},      {"f11", 0x7A},
    {"f12", 0x7B},        {"f2", 0x71},        {"f3", 0x72},       {"f4", 0x73},
    {"f5", 0x74},         {"f6", 0x75},        {"f7", 0x76},       {"f8", 0x77},
    {"f9", 0x78},         {"home", 0x24},      {"insert", 0x2D},   {"left", 0x25},
    {"numlock", 0x90},    {"numpad*", 0x6A},   {"numpad+", 0x6B},  {"numpad-", 0x6D},
    {"numpad.", 0x6E},    {"numpad/", 0x6F},   {"numpad0", 0x60},  {"numpad1", 0x61},
    {"numpad2", 0x62},    {"numpad3", 0x63},   {"numpad4", 0x64},  {"numpad5", 0x65},
    {"numpad6", 0x66},    {"numpad7", 0x67},   {"numpad8", 0x68},  {"numpad9", 0x69},
    {"pagedown", 0x22},   {"pageup", 0x21},    {"pause", 0x13},    {"right", 0x27},
    {"scrolllock", 0x91}, {"shift", 0x10},     {"space", 0x20},    {"tab", 0x09},
    {"up", 0x26},
};
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
// Adding or removing a key breaks the build until this number is changed too. The sort order is
// not checked here.
static_assert(kKeyCount == 49);

} // namespace

const char* GetKeyName(int code) {
    // The table is ordered by name, not by code, so this search has to go through it entry by
    // entry.
    for (const auto& k : kKeys) {
        if (k.code == code)
            return k.name;
    }
    return nullptr;
}

int GetKeyCode(const char* name) {
    int lo = 0;
    int hi = kKeyCount - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = StrCompareNoCase(kKeys[mid].name, name);
        if (c == 0)
            return kKeys[mid].code;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // No table entry has code 0, so 0 can only mean an unknown name.
    return 0;
}

int32_t ParseWindowPosition(const char* text) {
    if (text == nullptr || *text == '\0' || StrEqualNoCase(text, "center"))
        return kWindowPosCenter;
    if (StrEqualNoCase(text, "default"))
        return kWindowPosDefault;
    // Only the first character is tested: "+5" or " 5" is not taken as a number and falls through
    // to the centre.
    if ((*text >= '0' && *text <= '9') || *text == '-')
        return ParseDecimalInt(text);
    return kWindowPosCenter;
}

bool StringToFourCC(const char* text, uint32_t& value, bool exact) {
    const size_t len = text != nullptr ? std::strlen(text) : 0;
    if (len < 1 || len > 4 || (exact && len != 4))
        return false;
    for (size_t i = 0; i < len; ++i) {
        // With "AB" the shifts are 8 and 0, so a value of 0x12345678 becomes 0x12344142.
        const unsigned shift = static_cast<unsigned>(8 * (len - 1 - i));
        value = (value & ~(uint32_t{0xFF} << shift)) |
                (uint32_t{static_cast<unsigned char>(text[i])} << shift);
    }
    return true;
}
