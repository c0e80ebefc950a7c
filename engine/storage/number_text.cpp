/*
 * Reads a number from the start of a text that may go on with other characters. Both parsers skip
 * white space, take one optional sign and stop at the first character that does not fit; without
 * digits the result is 0. Values out of range are clamped instead of wrapping or becoming
 * infinite.
 */
#include "engine/storage/number_text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int DigitValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any base up to 36, so the digit loop stops at such a character.
    return 99;
}

} // namespace

int ParseLeadingInt(std::string_view text, int base) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Demands a hex digit after the x, so in "0xg" only the 0 is read.
    auto hexPrefix = [&] {
        return i + 2 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2]) < 16;
    };
    if (base == 0) {
        if (hexPrefix()) {
            base = 16;
            i += 2;
        } else if (i < text.size() && text[i] == '0') {
            // The leading 0 is kept as a harmless digit: "017" gives 15.
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && hexPrefix()) {
        i += 2;
    }
    // Other bases fill 32 bits as a pattern, so "0xFFFFFFFF" gives -1, while decimal stops at the
    // int limits.
    const bool pattern = base != 10;
    const std::int64_t limit = pattern ? 0xFFFFFFFFll
                               : negative
                                   ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    std::int64_t value = 0;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
        value = value * base + DigitValue(text[i]);
        // Clamping after each digit also keeps the 64-bit product from overflowing on long input.
        if (value > limit)
            value = limit;
    }
    if (pattern) {
        const std::uint32_t bits = static_cast<std::uint32_t>(value);
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    return static_cast<int>(negative ? -value : value);
}

float ParseLeadingFloat(std::string_view text, std::size_t* used) {
    if (used)
        *used = 0;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Starts after the sign, because from_chars does not accept a plus.
    const std::size_t digits = i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is taken only if a digit follows; "2em" reads as 2 with one character used.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data() + digits, text.data() + i, value, std::chars_format::general);
    (void)end;
    if (used)
        *used = i;
    if (error == std::errc::result_out_of_range) {
        // Either far too large or far too small: tell which by the exponent's sign.
        const std::string_view number = text.substr(digits, i - digits);
        const std::size_t e = number.find_first_of("eE");
        value = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-'
                    ? 0.0
                    : std::numeric_limits<double>::infinity();
    }
    // Clamped before narrowing, so "1e999" gives the largest float.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        value = kMax;
    return static_cast<float>(negative ? -value : value);
}
