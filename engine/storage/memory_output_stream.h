#pragma once
// A stream that writes into a block of memory of fixed capacity that it does not own.
// Writes are all or nothing: one that would pass the capacity returns -1 and writes nothing.

#include "engine/storage/output_stream.h"

class GMemoryOutputStream : public GOutputStream {
public:
    GMemoryOutputStream(void* buffer, int32_t capacity)
        : mBuffer(static_cast<char*>(buffer)), mCapacity(capacity < 0 ? 0 : capacity) {}

    int32_t Write(const void* buffer, int32_t size, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return mPosition; }

private:
    char* mBuffer;
    int32_t mCapacity;
    int32_t mPosition = 0;
};
