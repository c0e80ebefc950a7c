#pragma once
// A stream over a file handle of the current file manager, looked up anew on every call
// (a caller may swap gFileMgr for the length of one operation). The stream does not own
// the handle: whoever opened the file closes it.

#include "engine/storage/input_stream.h"

class GFileInputStream : public GInputStream {
public:
    explicit GFileInputStream(uint32_t file) : mFile(file) {}

    int32_t Read(void* buffer, int32_t size, int32_t count) override;
    int32_t ReadLine(char* buffer, int32_t bufferSize) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t GetSize() override;
    int32_t Tell() override;

    uint32_t GetHandle() const { return mFile; }

private:
    uint32_t mFile;
};
