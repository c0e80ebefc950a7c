#pragma once

#include <string_view>

// Leading-number readers of the configuration formats: optional white space and
// sign, then as many characters as fit; text without a number reads as 0. Results
// out of range saturate instead of wrapping.

// base 10, 16 or 0 (automatic: "0x" hexadecimal, a leading "0" octal, else decimal).
int ParseLeadingInt(std::string_view text, int base = 10);
// Decimal only: sign, digits, point, digits, exponent.
float ParseLeadingFloat(std::string_view text);
