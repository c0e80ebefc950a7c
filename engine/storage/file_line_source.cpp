#include "engine/storage/file_line_source.h"

#include "engine/storage/file_mgr.h"
#include "engine/storage/input_stream.h"

bool FileLineSource::ReadLine(char* buffer, int size) {
    if (gFileMgr == nullptr || size < 2)
        return false;
    const int32_t n = gFileMgr->ReadLine(mFile, buffer, size);
    if (n <= 0)
        return false;
    mEnded = buffer[n - 1] == '\n';
    // The manager hands out a longer line in pieces; the rest of it is dropped here so that
    // it never comes back as a line of its own.
    if (n >= size - 1 && !mEnded) {
        char rest[256];
        for (;;) {
            const int32_t m = gFileMgr->ReadLine(mFile, rest, sizeof rest);
            if (m <= 0)
                break;
            mEnded = rest[m - 1] == '\n';
            if (mEnded)
                break;
        }
    }
    return true;
}

bool ReadFileLineEx(uint32_t file, char* buffer, int size, int* lineCounter, bool stripComments) {
    FileLineSource source(file);
    return ReadSourceLineEx(source, buffer, size, lineCounter, stripComments);
}

bool ReadFileLine(uint32_t file, char* buffer, int size, int* lineCounter) {
    return ReadFileLineEx(file, buffer, size, lineCounter, true);
}

bool ReadLineInt(uint32_t file, int& out, int* lineCounter) {
    FileLineSource source(file);
    return ReadLineInt(source, out, lineCounter);
}

bool SkipToLine(uint32_t file, const char* text, int* lineCounter) {
    FileLineSource source(file);
    return SkipToLine(source, text, lineCounter);
}

void ReadStreamToString(GInputStream& in, std::string& out) {
    out.clear();
    char chunk[4096];
    // Some streams read all or nothing, so a chunk never asks for more than is left; a stream
    // that cannot tell what is left is read a character at a time.
    for (;;) {
        const int32_t remaining = in.GetRemaining();
        int32_t want = 1;
        if (remaining == 0)
            break;
        if (remaining > 0)
            want = remaining < static_cast<int32_t>(sizeof chunk)
                       ? remaining
                       : static_cast<int32_t>(sizeof chunk);
        const int32_t n = in.Read(chunk, 1, want);
        if (n <= 0)
            break;
        out.append(chunk, static_cast<size_t>(n));
    }
}
