#pragma once
// A stream over a block of memory it does not own. Reads are all or nothing: a read that
// would pass the end returns -1 and copies nothing.

#include "engine/storage/input_stream.h"

class GMemoryInputStream : public GInputStream {
public:
    GMemoryInputStream(const void* data, int32_t size)
        : mData(static_cast<const char*>(data)), mSize(size < 0 ? 0 : size) {}

    int32_t Read(void* buffer, int32_t size, int32_t count) override;
    int32_t ReadLine(char* buffer, int32_t bufferSize) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t GetSize() override { return mSize; }
    int32_t Tell() override { return mPosition; }
    // The block itself, for readers that index it in place.
    const char* GetData() const { return mData; }

private:
    const char* mData;
    int32_t mSize;
    int32_t mPosition = 0;
};
