#pragma once
// The decimal number at the start of a text, as the configuration formats read it: white
// space, an optional sign, digits with an optional point and fraction, an optional
// exponent. Nothing else counts as a number (no "inf", "nan" or hexadecimal), so data can
// never bring a NaN in.

#include <string>
#include <string_view>

// The length of that number (white space included), 0 when the text does not start with
// one.
std::size_t DecimalNumberLength(std::string_view text);
// The number's value; 0 when there is none.
float ParseDecimalNumber(std::string_view text);

// Where the first number in the text (digits at its start or a list item's, with an optional
// sign; not digits inside a word or a path) stands that does not fit an int, or npos.
// Such a number is read as the limit: a reader names it, as a damaged file must not change the
// game without a word.
std::size_t FindNumberPastInt(std::string_view text);
