#pragma once
// Small parsers shared by the text readers: a string tokenizer, a word splitter for command
// lines, backslash escapes, key names, window-position keywords and four-character codes.

#include <cstdint>
#include <string>
#include <vector>

// Moves the cursor just past the next occurrence of c; false (cursor null) without one.
bool SkipPast(const char*& cursor, char c);

// "\\\\", "\\n", "\\r" and "\\t" become a backslash, a newline, a carriage return and a tab;
// any other backslash is kept with what follows it.
std::string UnescapeString(const char* text);

// Appends the words of the text (separated by blanks and tabs, ending at "//") to the list;
// the number appended.
int SplitWords(const char* text, std::vector<std::string>& out);

class GTokenizer {
public:
    // anyChar true: any single character of the delimiters ends a token; false: the whole
    // delimiter text does.
    GTokenizer(const char* delimiters, const char* text, bool anyChar);
    virtual ~GTokenizer();
    virtual bool NextToken(std::string& out, bool trim);

    // The next token as a number; found (when given) is false for an empty token, and the
    // value is then left unchanged.
    bool NextInt(int& out, bool* found = nullptr);
    bool NextFloat(float& out, bool* found = nullptr);

private:
    std::string mDelimiters;
    std::string mText;
    size_t mPosition = 0;
    bool mExhausted = false;
    bool mAnyChar;
};

// Names of virtual-key codes ("f1", "numpad+", ...).
const char* GetKeyName(int code);
int GetKeyCode(const char* name);

constexpr int32_t kWindowPosCenter = 0x40000000;
constexpr int32_t kWindowPosDefault = static_cast<int32_t>(0x80000000u);
int32_t ParseWindowPosition(const char* text);

// 1 to 4 characters (exactly 4 with exact); the first character ends in the highest used
// byte; bytes beyond the text's length keep their value.
bool StringToFourCC(const char* text, uint32_t& value, bool exact);
