/*
 * Converts a flag word to names joined by "|" and back, where names[i] stands for bit i. "None"
 * and "All" are handled apart from the table, in both directions.
 */
#include "engine/core/flag_text.h"

#include "engine/core/string_utils.h"

#include <cstring>

namespace {
constexpr uint32_t kAll = 0xFFFF;
}

std::string FlagsToText(uint32_t value, const char* const* names, int count) {
    if (value == 0)
        return "None";
    if (value == kAll)
        return "All";
    std::string text;
    // Bits without a name are left out of the text; the limit of 32 keeps the shift valid.
    for (int bit = 0; bit < count && bit < 32; ++bit) {
        if (value & (uint32_t{1} << bit)) {
            if (!text.empty())
                text += '|';
            text += names[bit];
        }
    }
    return text;
}

bool TextToFlags(const char* text, const char* const* names, int count, uint32_t& out) {
    out = 0;
    if (text == nullptr || *text == '\0')
        return false;
    bool ok = true;
    const char* p = text;
    for (;;) {
        const char* bar = std::strchr(p, '|');
        std::string piece(p, bar ? static_cast<size_t>(bar - p) : std::strlen(p));
        TrimString(piece);
        if (EqualNoCase(piece, "None")) {
            // Replaces what came before, so "A|None|B" leaves only B.
            out = 0;
        } else if (EqualNoCase(piece, "All")) {
            out = kAll;
        } else {
            // An unknown name makes the result false, but the remaining pieces are still read and
            // out keeps the known bits.
            const int index = FindNameLinear(names, count < 32 ? count : 32, piece.c_str(), false);
            if (index >= 0)
                out |= uint32_t{1} << index;
            else
                ok = false;
        }
        if (bar == nullptr)
            break;
        p = bar + 1;
    }
    return ok;
}
