#pragma once
// Small pieces of the character and face files' value syntax.
#include "engine/core/string_utils.h"

#include <cstdlib>
#include <string>

inline std::string Trimmed(std::string text) {
    TrimString(text);
    return text;
}

// A leading decimal int (as atoi reads it); false when there is none or it does not fit.
inline bool ParseIntText(const std::string& text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value < -2147483647L || value > 2147483647L) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}
