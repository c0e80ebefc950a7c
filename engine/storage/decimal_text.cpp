/*
 * Finds where a decimal number at the start of a text ends, parses just that part, and searches
 * free text for integers too large for a signed 32-bit int. Parsing relies on the measured length,
 * so trailing text is ignored and a text without a number gives 0.
 */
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
    // Digits on either side of the point will do, so "5." and ".5" are numbers, but "-" and "."
    // are not.
    if (digits == 0)
        return 0;
    // An exponent counts only if it has a digit: "2e+x" has length 1, "2e+3" has length 4.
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
    // The view need not end in a NUL, so the number is copied into a string first.
    return length == 0 ? 0.0f : ParseDecimalFloat(std::string(text.substr(0, length)).c_str());
}

namespace {
// Whether the digits at `at` begin a number a reader would take: at the start of the text or of
// a list item, after an optional sign. Digits inside a word or a path ("save-2454560839",
// "/tmp/run2147483648") are text, never read as a number.
bool StartsNumber(std::string_view text, std::size_t at) {
    // A sign is stepped over to judge what stands before it: "=-5" starts a number, "a-5" does
    // not.
    if (at > 0 && (text[at - 1] == '+' || text[at - 1] == '-'))
        --at;
    if (at == 0)
        return true;
    const char before = text[at - 1];
    return IsSpaceChar(before) || before == ',' || before == ';' || before == '(' ||
           before == '=' || before == ':' || before == '"';
}
} // namespace

std::size_t FindNumberPastInt(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[p]))) {
            ++p;
            continue;
        }
        const std::size_t start = p;
        const bool number = StartsNumber(text, start);
        // Leading zeros don't count towards the size, yet the returned position still includes
        // them.
        while (p < text.size() && text[p] == '0')
            ++p;
        const std::size_t digits = p;
        while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
            ++p;
        const std::string_view run = text.substr(digits, p - digits);
        // Runs of equal length compare as text just as they do by value, so 2147483647 passes and
        // 2147483648 is reported. The sign plays no part: "-2147483648" is reported too, at its
        // first digit.
        if (number && (run.size() > 10 || (run.size() == 10 && run > "2147483647")))
            return start;
    }
    return std::string_view::npos;
}
