#include "app/world/stage/sif_items.h"

#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "engine/core/string_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A view into the line: every scene line is split into items, and copies of each piece on the
// way were most of the reading's allocations. (A search for "not one of these four" asked the
// library for each character in turn.)
std::string_view Trim(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return first == last ? std::string_view() : text.substr(first, last - first);
}

// Digits with an optional minus and an optional fraction ("-12", "0.5"): what a scene file
// writes for nearly every number.
bool IsPlainDecimal(std::string_view text) {
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digits)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != '.' || ++i == text.size())
        return false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i == text.size();
}

// What strtof makes of the text: its value, and whether it read any of it.
bool ReadFloat(std::string_view part, float& value) {
    // from_chars rounds as strtof does, and a plain decimal reads the same by both; it is some
    // times quicker. Everything else (an exponent, hex, a "+", "inf", text after the number, a
    // value too large or too small to hold) goes to strtof itself.
    if (IsPlainDecimal(part)) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error == std::errc() && end == part.data() + part.size())
            return true;
    }
    // strtof reads up to a terminator, so the part is copied; a short one (every number a scene
    // writes) on the stack.
    char small[64];
    std::string large;
    const char* text = small;
    if (part.size() < sizeof small) {
        if (!part.empty())
            std::memcpy(small, part.data(), part.size());
        small[part.size()] = '\0';
    } else {
        large.assign(part);
        text = large.c_str();
    }
    char* end = nullptr;
    value = std::strtof(text, &end);
    return end != text;
}

// No place, angle or distance of a scene comes near this: a number past it is damage (a digit
// run that lost its separator, a file overwritten), and the line is refused rather than taken
// with a room that reaches past every camera's clip.
constexpr float kMaxSifNumber = 1.0e6f;

// A number of the scene file: text that is no number reads as 0, a number past the bound is
// refused.
bool ParseNumber(std::string_view part, float& out) {
    float value = 0.0f;
    if (!ReadFloat(part, value)) {
        out = 0.0f;
        return true;
    }
    if (!std::isfinite(value) || std::fabs(value) > kMaxSifNumber)
        return false;
    out = value;
    return true;
}

// The numbers of a braced value; -1 when a number is refused.
int ParseBraced(const SifItem& item, float* out, int capacity) {
    const std::string& v = item.value;
    if (!item.hasValue || v.size() < 2 || v.front() != '{' || v.back() != '}')
        return -1;
    const std::string_view inner = std::string_view(v).substr(1, v.size() - 2);
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = inner.find(',', start);
        const std::string_view part = Trim(inner.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (count == capacity)
            return -1;
        if (!ParseNumber(part, out[count++]))
            return -1;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return count;
}

} // namespace

void SplitSifItems(const std::string& line, std::vector<SifItem>& items) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos <= line.size() && static_cast<int>(count) < kSifMaxItems) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        int depth = 0;
        std::size_t end = pos;
        for (; end < line.size(); ++end) {
            if (line[end] == '{')
                ++depth;
            else if (line[end] == '}' && depth > 0)
                --depth;
            else if (line[end] == ',' && depth == 0)
                break;
        }
        const std::string_view text = std::string_view(line).substr(pos, end - pos);
        if (count == items.size())
            items.emplace_back();
        SifItem& item = items[count++];
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) {
            item.key = Trim(text);
            item.value.clear();
            item.hasValue = false;
        } else {
            item.key = Trim(text.substr(0, eq));
            item.value = Trim(text.substr(eq + 1));
            item.hasValue = !item.value.empty();
        }
        if (end >= line.size())
            break;
        pos = end + 1;
    }
    items.resize(count);
}

std::vector<SifItem> SplitSifItems(const std::string& line) {
    std::vector<SifItem> items;
    // Room for every item at once (a comma inside braces counts one too many): growing the
    // vector item by item moved the items already split each time.
    items.reserve(std::min<std::size_t>(
        kSifMaxItems, 1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), ','))));
    SplitSifItems(line, items);
    return items;
}

const std::vector<SifItem>& SplitSifLine(const std::string& line) {
    thread_local std::vector<SifItem> items;
    SplitSifItems(line, items);
    return items;
}

bool ParseSifPair(const SifItem& item, GFloatPoint& out) {
    float v[4];
    if (ParseBraced(item, v, 4) != 2)
        return false;
    out = GFloatPoint(v[0], v[1]);
    return true;
}

bool ParseSifVector(const SifItem& item, GVector3& out) {
    float v[4];
    if (ParseBraced(item, v, 4) != 3)
        return false;
    out = GVector3(v[0], v[1], v[2]);
    return true;
}

bool ParseSifRect(const SifItem& item, GFloatRect& out) {
    float v[4];
    if (ParseBraced(item, v, 4) != 4)
        return false;
    out = GFloatRect(v[0], v[1], v[2], v[3]);
    out.Normalize();
    return true;
}

bool ParseSifFloat(const SifItem& item, float& out) {
    if (!item.hasValue)
        return false;
    return ParseNumber(item.value, out);
}

float SifDegreesToRadians(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped > 180.0f)
        wrapped -= 360.0f;
    else if (wrapped <= -180.0f)
        wrapped += 360.0f;
    return wrapped * 0.017453292f;
}

bool ParseSifNoun(const SifItem& item, int& noun) {
    return item.hasValue && NounTable::Lookup(item.value.c_str(), noun);
}

bool ParseSifVerb(const SifItem& item, int& verb) {
    return item.hasValue && VerbTable::Lookup(item.value.c_str(), verb);
}
