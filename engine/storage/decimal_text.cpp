#include "engine/storage/decimal_text.h"

#include "engine/core/string_utils.h"

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::size_t DecimalNumberLength(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpaceChar(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

float ParseDecimalNumber(std::string_view text) {
    const std::size_t length = DecimalNumberLength(text);
    return length == 0 ? 0.0f : ParseDecimalFloat(std::string(text.substr(0, length)).c_str());
}
