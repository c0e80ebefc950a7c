#pragma once
// A small backtracking regular-expression matcher for file and entry names. A pattern is
// compiled into a byte program of nodes {opcode, signed 16-bit offset to the next node,
// operand}; a match records the start and end of the whole match and of each group.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Regex {
public:
    // n slots: slot 0 is the whole match, slots 1..n-1 the parenthesised groups (at most 9).
    explicit Regex(int n);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // This object, or null for a null pattern or a syntax error.
    Regex* Compile(const char* pattern);
    // Offset of the first match in the text, or -1.
    int Match(const char* text);
    int GetMatchLength() const;
    // "&" is the whole match, "\k" group k, "\\" a backslash and "\&" a literal "&".
    // Nothing when there is no match to substitute from.
    std::optional<std::string> Substitute(const char* templ) const;

    // Offsets of group k's start and end in the last subject, -1 when unset.
    int GroupStart(int k) const;
    int GroupEnd(int k) const;

private:
    class Compiler;
    class Matcher;

    int mGroupCount;
    std::vector<uint8_t> mProgram;
    bool mCompiled = false;
    char mFirstChar = 0;
    bool mAnchored = false;
    int mMust = -1; // offset of the must-contain literal in the program
    int mMustLength = 0;
    std::vector<int> mStart;
    std::vector<int> mEnd;
    std::optional<std::string> mMatchCopy;
};
