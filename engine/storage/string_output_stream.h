#pragma once
// An output stream that grows a string in memory: saves are built whole and then written
// to their file at once (or compressed), so no partial file is ever left behind.

#include "engine/storage/output_stream.h"

#include <string>

class GStringOutputStream : public GOutputStream {
public:
    GStringOutputStream() { mpAppendTarget = &mData; }
    // The append target points into the object itself.
    GStringOutputStream(const GStringOutputStream&) = delete;
    GStringOutputStream& operator=(const GStringOutputStream&) = delete;

    int32_t Write(const void* buffer, int32_t size, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return static_cast<int32_t>(Position()); }

    const std::string& GetData() const { return mData; }
    std::string TakeData() {
        std::string data = std::move(mData);
        mData.clear();
        mpAppendTarget = &mData;
        return data;
    }

private:
    // At the end (appending) the position is the data's size, which direct appends move on.
    std::size_t Position() const { return mpAppendTarget != nullptr ? mData.size() : mPosition; }

    std::string mData;
    std::size_t mPosition = 0; // while not at the end
};
