#pragma once
// An output stream that grows a string in memory: saves are built whole and then written
// to their file at once (or compressed), so no partial file is ever left behind.

#include "engine/storage/output_stream.h"

#include <string>

class GStringOutputStream : public GOutputStream {
public:
    int32_t Write(const void* buffer, int32_t size, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return static_cast<int32_t>(mPosition); }

    const std::string& GetData() const { return mData; }
    std::string TakeData() {
        mPosition = 0;
        return std::move(mData);
    }

private:
    std::string mData;
    std::size_t mPosition = 0;
};
