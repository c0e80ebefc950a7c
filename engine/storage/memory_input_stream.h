#pragma once
// A stream over a block of memory it does not own. Reads are all or nothing: a read that
// would pass the end returns -1 and copies nothing.

#include "engine/storage/input_stream.h"

#include <cstring>

class GMemoryInputStream : public GInputStream {
public:
    GMemoryInputStream(const void* data, int32_t size)
        : mData(static_cast<const char*>(data)), mSize(size < 0 ? 0 : size) {
        mpMemoryView = this;
    }
    // The view is always the stream itself, never the one copied from.
    GMemoryInputStream(const GMemoryInputStream& other)
        : GInputStream(), mData(other.mData), mSize(other.mSize), mPosition(other.mPosition) {
        mpMemoryView = this;
    }
    GMemoryInputStream& operator=(const GMemoryInputStream& other) {
        mData = other.mData;
        mSize = other.mSize;
        mPosition = other.mPosition;
        return *this;
    }

    // Read of `size` bytes, all or nothing, inline for readers of small values.
    bool Take(void* buffer, int32_t size) {
        if (size < 0 || size > mSize - mPosition)
            return false;
        if (size > 0)
            std::memcpy(buffer, mData + mPosition, static_cast<std::size_t>(size));
        mPosition += size;
        return true;
    }

    int32_t Read(void* buffer, int32_t size, int32_t count) override;
    int32_t ReadLine(char* buffer, int32_t bufferSize) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t GetSize() override { return mSize; }
    int32_t Tell() override { return mPosition; }
    // The block itself, for readers that index it in place.
    const char* GetData() const { return mData; }
    // What is left to read, without a virtual call.
    int32_t GetRemainingInBlock() const { return mSize - mPosition; }

private:
    const char* mData;
    int32_t mSize;
    int32_t mPosition = 0;
};
