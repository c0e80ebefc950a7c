#pragma once
// Field tokenizer of the section-based description files. A reader splits a line into
// fields with NextFieldToken and reads each field with the brace-aware token readers.
// Both keep one saved position per thread, like the C library's strtok: a call with a
// text starts over, a call without one continues where the previous call stopped.

#include <string>

struct GVector3;
struct GFloatRect;
struct GPoint;
struct GRect;

bool IsBlankLine(const char* line);
bool IsCommentLine(const char* line);
bool IsSectionLine(const char* line);

// The next field: up to the first "\n" or the first "," outside braces.
char* NextFieldToken(char* text);

// First token of a line up to ",", "=" or "\n", trimmed; starts the token readers.
bool ReadKeyToken(char* line, std::string& out);
// The following readers take the next token up to "," or "\n"; a text starts over.
bool ReadNextToken(std::string& out, char* text = nullptr);
bool ReadBracedToken(std::string& out, char* text = nullptr);
bool ReadIntToken(int& out, char* text = nullptr);
bool ReadFloatToken(float& out, char* text = nullptr);
// Degrees brought into (-180, 180] and turned into radians; non-finite values fail.
bool ReadAngleToken(float& out, char* text = nullptr);

// Braced groups: the text up to the next "{" is skipped, then the values separated by ","
// and closed by "}".
bool ReadFloatPairToken(float& a, float& b, char* text = nullptr);
bool ReadAnglePairToken(float& a, float& b, char* text = nullptr);
bool ReadVectorToken(GVector3& out, char* text = nullptr);
// Left/right and top/bottom are swapped where needed so that left <= right, top <= bottom.
bool ReadFloatRectToken(GFloatRect& out, char* text = nullptr);
bool ReadPointToken(GPoint& out, char* text = nullptr);
bool ReadRectToken(GRect& out, char* text = nullptr);
bool ReadBracedFloats(float* out, int count, char* text = nullptr);
bool ReadBracedInts(int* out, int count, char* text = nullptr);

// Degrees into (-180, 180]; false (and 0) for values that are not finite.
bool ReduceDegrees(float degrees, float& out);
