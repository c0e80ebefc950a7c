/*
 * Decodes numbers byte by byte, so the data needs no alignment; the reads all go through Take,
 * which asks Need before it moves the position.
 */
#pragma once
// Bounded little-endian reading over bytes in memory: every read checks what is left, and a
// failed read leaves the reader failed, so a parser checks once per record.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace render {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    bool Ok() const { return mOk; }
    std::size_t Pos() const { return mPos; }
    std::size_t Left() const { return mSize - mPos; }
    void Seek(std::size_t pos) {
        if (pos > mSize)
            mOk = false;
        else
            mPos = pos;
    }
    // Compares with what is left instead of adding n to mPos, which could wrap. A failed call
    // marks the reader failed for good, as nothing sets mOk back.
    bool Need(std::size_t n) {
        if (!mOk || n > mSize - mPos)
            mOk = false;
        return mOk;
    }
    // Gives a pointer into the caller's bytes, not a copy; on failure it gives null and the
    // position stays. The number reads then return 0, so a 0 can be relied on only while Ok holds.
    const std::uint8_t* Take(std::size_t n) {
        if (!Need(n))
            return nullptr;
        const std::uint8_t* p = mData + mPos;
        mPos += n;
        return p;
    }
    std::uint8_t U8() {
        const std::uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    std::uint16_t U16() {
        const std::uint8_t* p = Take(2);
        return p ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
    }
    std::uint32_t U32() {
        const std::uint8_t* p = Take(4);
        return p ? std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                       (std::uint32_t(p[3]) << 24)
                 : 0;
    }
    float F32() {
        const std::uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    bool Magic(const char* magic) {
        const std::uint8_t* p = Take(4);
        return p != nullptr && std::memcmp(p, magic, 4) == 0;
    }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
    bool mOk = true;
};

} // namespace render
