#pragma once
// Line-oriented data files: lines of at most 999 characters, trimmed, with blank lines and
// "//" comments skipped. Every description file of the engine is read through these.

#include <cstddef>
#include <string>

constexpr int kMaxSourceLine = 999;

// One operation: read the next line. A source stores at most size - 1 characters of the
// line (a line ending may be included) and drops what is left of a longer line, so that
// an over-long line is read once, cut, and never comes back as a line of its own.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual bool ReadLine(char* buffer, int size) = 0;
};

// Lines of a text held in memory (data already read, tests, generated files).
class TextLineSource : public LineSource {
public:
    explicit TextLineSource(std::string text) : mText(std::move(text)) {}
    bool ReadLine(char* buffer, int size) override;

private:
    std::string mText;
    size_t mPos = 0;
};

bool ReadSourceLineEx(LineSource& source, char* buffer, int size, int* lineCounter,
                      bool stripComments);
bool ReadSourceLine(LineSource& source, char* buffer, int size, int* lineCounter);

bool ReadLineInt(LineSource& source, int& out, int* lineCounter);
bool ReadLineFloat(LineSource& source, float& out, int* lineCounter);
bool ReadLineVector3(LineSource& source, float out[3], int* lineCounter);
bool ReadLineFloatPair(LineSource& source, float& a, float& b, int* lineCounter);
bool SkipToLine(LineSource& source, const char* text, int* lineCounter);
