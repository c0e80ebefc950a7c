#pragma once

#include <cstddef>
#include <string_view>

// Leading-number readers of the configuration formats: optional white space and
// sign, then as many characters as fit; text without a number reads as 0. Results
// out of range saturate instead of wrapping.

// base 10, 16 or 0 (automatic: "0x" hexadecimal, a leading "0" octal, else decimal).
// Hexadecimal and octal values take the 32-bit pattern, so "0xffffffff" reads as -1.
int ParseLeadingInt(std::string_view text, int base = 10);
// Decimal only: sign, digits, point, digits, exponent. `used` receives how many
// characters the number took, 0 when there was none.
float ParseLeadingFloat(std::string_view text, std::size_t* used = nullptr);
