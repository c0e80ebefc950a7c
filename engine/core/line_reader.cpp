/*
 * Turns raw text into trimmed, comment-free lines and parses numbers from them. The typed readers
 * and SkipToLine all go through ReadSourceLineEx, which pulls from the LineSource until it has a
 * line to return. A typed reader parses just one such line, so a line that fails to parse is used
 * up all the same. What lasts between calls is the source's own position and the caller's line
 * counter.
 */
#include "engine/core/line_reader.h"

#include "engine/core/string_utils.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool TextLineSource::ReadLine(char* buffer, int size) {
    if (size < 1 || mPos >= mText.size())
        return false;
    const size_t nl = mText.find('\n', mPos);
    const size_t end = nl == std::string::npos ? mText.size() : nl;
    CopyTextBounded(buffer, mText.data() + mPos, static_cast<size_t>(size),
                    static_cast<int>(end - mPos));
    // Moves past the whole line even when the copy was cut to size. A newline at the very end of
    // the text yields no extra empty line.
    mPos = nl == std::string::npos ? mText.size() : nl + 1;
    return true;
}

namespace {

// Trims in place and returns the start of the trimmed text.
char* TrimInPlace(char* text) {
    size_t len = std::strlen(text);
    while (len > 0 && IsSpaceChar(text[len - 1]))
        text[--len] = '\0';
    while (*text != '\0' && IsSpaceChar(*text))
        ++text;
    return text;
}

} // namespace

bool ReadSourceLineEx(LineSource& source, char* buffer, int size, int* lineCounter,
                      bool stripComments) {
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    char line[kMaxSourceLine + 1];
    for (;;) {
        line[0] = '\0';
        if (!source.ReadLine(line, sizeof line))
            return false;
        line[kMaxSourceLine] = '\0';
        // Skipped blank and comment lines count too, so the counter follows the position in the
        // source.
        if (lineCounter != nullptr)
            ++*lineCounter;
        char* text = TrimInPlace(line);
        if (stripComments) {
            if (char* comment = std::strstr(text, "//")) {
                *comment = '\0';
                // Cutting the comment can leave spaces at the end: "12  // size" becomes "12  "
                // and then "12".
                text = TrimInPlace(text);
            }
            if (*text == '\0')
                continue;
        }
        if (buffer != nullptr && size > 0)
            CopyTextBounded(buffer, text, static_cast<size_t>(size));
        return true;
    }
}

bool ReadSourceLine(LineSource& source, char* buffer, int size, int* lineCounter) {
    return ReadSourceLineEx(source, buffer, size, lineCounter, true);
}

namespace {
constexpr int kScanLine = 600;
}

bool ReadLineInt(LineSource& source, int& out, int* lineCounter) {
    char line[kScanLine];
    if (!ReadSourceLineEx(source, line, sizeof line, lineCounter, true))
        return false;
    // "%d" without its undefined overflow: saturate like the other integer readers.
    char* end = nullptr;
    const long long v = std::strtoll(line, &end, 10);
    if (end == line)
        return false;
    // A line holding 3000000000 gives 2147483647.
    out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
    return true;
}

bool ReadLineFloat(LineSource& source, float& out, int* lineCounter) {
    char line[kScanLine];
    return ReadSourceLineEx(source, line, sizeof line, lineCounter, true) &&
           std::sscanf(line, "%f", &out) == 1;
}

// sscanf stores values as it goes: the line "1 2" returns false with out[0] and out[1] already
// overwritten.
bool ReadLineVector3(LineSource& source, float out[3], int* lineCounter) {
    char line[kScanLine];
    return ReadSourceLineEx(source, line, sizeof line, lineCounter, true) &&
           std::sscanf(line, "%f %f %f", &out[0], &out[1], &out[2]) == 3;
}

bool ReadLineFloatPair(LineSource& source, float& a, float& b, int* lineCounter) {
    char line[kScanLine];
    return ReadSourceLineEx(source, line, sizeof line, lineCounter, true) &&
           std::sscanf(line, "%f %f", &a, &b) == 2;
}

// The matching line is consumed, so the next read starts below it. Without a match the source has
// been read to its end.
bool SkipToLine(LineSource& source, const char* text, int* lineCounter) {
    char line[kMaxSourceLine + 1];
    while (ReadSourceLineEx(source, line, sizeof line, lineCounter, true)) {
        if (StrEqualNoCase(line, text))
            return true;
    }
    return false;
}
