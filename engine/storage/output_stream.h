#pragma once
// A byte stream to write to: a block of memory, a compressing stream, a file.

#include <cstddef>
#include <cstdint>
#include <string>

// The most a stream holds: positions and sizes are 32-bit.
constexpr std::size_t kMaxOutputStreamBytes = 0x7FFFFFFF;

class GOutputStream {
public:
    virtual ~GOutputStream() = default;
    // Whole elements written (implementations state what a short write gives).
    virtual int32_t Write(const void* buffer, int32_t size, int32_t count) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Rewind() { return Seek(0, 0); }

    // While a write at the stream's position is nothing but an append to a string in memory,
    // that string (else null): writers of many small values append to it directly, without a
    // virtual call each, keeping to kMaxOutputStreamBytes as Write does.
    std::string* GetAppendTarget() const { return mpAppendTarget; }

protected:
    std::string* mpAppendTarget = nullptr;
};
