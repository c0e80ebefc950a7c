#pragma once
// Small text services shared by every part of the engine: comparisons that treat a null
// text as empty, bounded copies, in-place trimming and case changes, the comma-token
// parsers and name-table lookups. Texts are Windows-1252 byte strings; "ignoring case"
// folds ASCII letters only, so names compare the same on every machine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Comparisons. A null text counts as ""; n = -1 compares whole texts, otherwise only the
// first n characters.
bool StrEqualNoCase(const char* a, const char* b, int n = -1);
bool StrNotEqualNoCase(const char* a, const char* b, int n = -1);
int StrCompareNoCase(const char* a, const char* b, int n = -1);
bool StrEqual(const char* a, const char* b, int n = -1);
bool IsEqualNoCase(const char* a, const char* b);
bool LessNoCase(const std::string& a, const std::string& b);
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

// Ordering of every string-keyed map of names.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return CompareNoCase(a, b) < 0;
    }
};

char ToLowerAscii(char c);
char ToUpperAscii(char c);
bool IsSpaceChar(char c);

// Copies `length` characters (-1: the whole text) and a NUL into `dest` of `size` bytes.
// When that does not fit, copies size - 1 characters, terminates and returns false.
bool CopyTextBounded(char* dest, const char* src, size_t size, int length = -1);
bool CopyStringToBuffer(char* dest, const std::string& src, size_t size);
bool CopyTextField(int, int, char* dest, const char* src, size_t size, int length);

std::string StringRight(const std::string& s, int n);
void TrimString(std::string& s);
void LowerString(std::string& s);
void UpperString(std::string& s);
bool HasNoUpperCase(const std::string& s);
bool HasNoLowerCase(const std::string& s);

// Comma-separated tokens; the text is changed in place.
char* SkipSpace(char* text);
char* NextCommaToken(char* dest, size_t size, char* text);
char* ParseBoolToken(bool& out, char* text);
char* ParseIntToken(int& out, char* text);
char* ParseFloatToken(float& out, char* text);
char* ParseVector3Token(float out[3], char* text);

// Name tables.
int FindNameLinear(const char* const* names, int count, const char* text, bool caseSensitive);
int FindNameBinary(const char* const* names, int count, const char* text, bool caseSensitive);
const char* FindCharBounded(const char* text, char c, int length);

// Decimal conversions for data files: out-of-range values saturate instead of being
// undefined, and doubles too large for a float become infinities.
int ParseDecimalInt(const char* text);
float NarrowToFloat(double value);
float ParseDecimalFloat(const char* text);

const char* YesNoText(bool value);
const char* TrueFalseText(bool value);
