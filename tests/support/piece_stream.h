#pragma once
// An input stream that is not a memory block: lines come in pieces of 1 to 16 bytes and the
// stream cannot say how much is left, as with a decompressing stream. Readers must gather
// the pieces of a line and grow their buffers. Header only, for tests and fuzz targets.

#include "engine/storage/input_stream.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

class PieceStream : public GInputStream {
public:
    explicit PieceStream(std::string_view data) : mData(data) {}
    int32_t Read(void*, int32_t, int32_t) override { return -1; }
    int32_t ReadLine(char* buffer, int32_t bufferSize) override {
        const std::size_t piece = 1 + (mAt * 7) % 16;
        const std::size_t limit =
            std::min<std::size_t>(static_cast<std::size_t>(bufferSize) - 1, piece);
        std::size_t n = 0;
        while (n < limit && mAt < mData.size()) {
            buffer[n] = mData[mAt++];
            if (buffer[n++] == '\n')
                break;
        }
        buffer[n] = '\0';
        return static_cast<int32_t>(n);
    }
    int32_t Seek(int32_t, int32_t) override { return -1; }
    int32_t GetSize() override { return static_cast<int32_t>(mData.size()); }
    int32_t Tell() override { return static_cast<int32_t>(mAt); }
    int32_t GetRemaining() override { return -1; }

private:
    std::string_view mData;
    std::size_t mAt = 0;
};
