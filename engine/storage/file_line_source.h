#pragma once
// Line reading over the file manager's handles and over input streams.

#include "engine/core/line_reader.h"

#include <cstdint>
#include <string>

class GInputStream;

// Lines of an open file of the current file manager (`gFileMgr`).
class FileLineSource : public LineSource {
public:
    explicit FileLineSource(uint32_t file) : mFile(file) {}
    bool ReadLine(char* buffer, int size) override;
    // False when the last line read ran into the end of the file without a line end: every
    // line an editor writes ends, so that is where a copy that stopped early cut the file.
    bool LastLineEnded() const { return mEnded; }

private:
    uint32_t mFile;
    bool mEnded = true;
};

bool ReadFileLineEx(uint32_t file, char* buffer, int size, int* lineCounter, bool stripComments);
bool ReadFileLine(uint32_t file, char* buffer, int size, int* lineCounter);
bool ReadLineInt(uint32_t file, int& out, int* lineCounter);
bool SkipToLine(uint32_t file, const char* text, int* lineCounter);

// Every character up to the end of the stream.
void ReadStreamToString(GInputStream& in, std::string& out);
