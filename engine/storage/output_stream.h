#pragma once
// A byte stream to write to: a block of memory, a compressing stream, a file.

#include <cstdint>

class GOutputStream {
public:
    virtual ~GOutputStream() = default;
    // Whole elements written (implementations state what a short write gives).
    virtual int32_t Write(const void* buffer, int32_t size, int32_t count) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Rewind() { return Seek(0, 0); }
};
