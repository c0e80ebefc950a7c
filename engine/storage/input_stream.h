#pragma once
// A byte stream to read from: a file, a block of memory or a decompressing stream, so one
// parser serves all of them. Sizes and positions are 32-bit; seek origins 0 beginning,
// 1 current position, 2 end.

#include <cstdint>

class GMemoryInputStream;

class GInputStream {
public:
    virtual ~GInputStream() = default;
    // Whole elements read (implementations state what a short read gives).
    virtual int32_t Read(void* buffer, int32_t size, int32_t count) = 0;
    // The next line with its "\n" when present, NUL-terminated; characters stored.
    virtual int32_t ReadLine(char* buffer, int32_t bufferSize) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t GetSize() = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Rewind() { return Seek(0, 0); }
    virtual int32_t GetRemaining() {
        int32_t size = GetSize();
        int32_t at = Tell();
        return size < 0 || at < 0 ? -1 : size - at;
    }

    // While reads come straight from a block in memory, the stream over it (else null): readers
    // of many small values take them directly, without a virtual call each.
    GMemoryInputStream* GetMemoryView() const { return mpMemoryView; }

protected:
    GMemoryInputStream* mpMemoryView = nullptr;
};
