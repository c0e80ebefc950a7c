#pragma once
// The item syntax of scene-file lines: items split at commas outside braces, each
// "key = value" or a bare word; braced values hold two to four numbers.

#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/string_utils.h"
#include "engine/core/vector3.h"

#include <string>
#include <string_view>
#include <vector>

struct SifItem {
    std::string key;
    std::string value;
    bool hasValue = false;
};

// At most this many items are taken from one line; the rest is ignored.
constexpr int kSifMaxItems = 20;
// Longest line kept of a scene file.
constexpr int kSifMaxLine = 599;

std::vector<SifItem> SplitSifItems(const std::string& line);
// The same items into `items`, whose elements (and the room of their strings) are reused.
void SplitSifItems(const std::string& line, std::vector<SifItem>& items);
// The same items in the thread's own buffer, valid until its next call: a scene file's every
// line is split, and a vector with a string or two of its own per line was most of its reading's
// allocations. For the line parsers, which split one line and are done with it.
const std::vector<SifItem>& SplitSifLine(const std::string& line);

// Every item of a line is tried against a dozen keys; most differ in length, which is seen
// before a letter is compared. (A line never holds a NUL: it was read as a C string.)
inline bool SifKeyIs(const SifItem& item, std::string_view key) {
    return item.key.size() == key.size() && EqualNoCase(item.key, key);
}
// A braced pair, vector or rectangle (the rectangle normalised), or one number; false when the
// value is not braced, holds another count of numbers, or a number past a million either way.
bool ParseSifPair(const SifItem& item, GFloatPoint& out);
bool ParseSifVector(const SifItem& item, GVector3& out);
bool ParseSifRect(const SifItem& item, GFloatRect& out);
bool ParseSifFloat(const SifItem& item, float& out);
// Degrees in, radians out, wrapped into (-pi, pi].
float SifDegreesToRadians(float degrees);
// Names from the vocabularies; an unknown name counts as missing.
bool ParseSifNoun(const SifItem& item, int& noun);
bool ParseSifVerb(const SifItem& item, int& verb);
