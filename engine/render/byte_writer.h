#pragma once
// Little-endian byte output for the file writers (the engine's and the content tools'):
// every field is written with its width, so files never depend on how a compiler lays out a
// struct.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace render {

class ByteWriter {
public:
    void U8(std::uint8_t v) { mBytes.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Magic(const char* text) { mBytes.append(text, 4); }
    // A zero-padded text field of exactly `width` bytes (cut to width - 1 characters).
    void Text(const std::string& text, std::size_t width) {
        std::string field = text.substr(0, width - 1);
        field.resize(width, '\0');
        mBytes += field;
    }
    void Bytes(const std::string& bytes) { mBytes += bytes; }
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            mBytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    std::size_t Size() const { return mBytes.size(); }
    const std::string& Get() const { return mBytes; }
    std::string& Bytes() { return mBytes; }
    std::string Take() { return std::move(mBytes); }

private:
    std::string mBytes;
};

} // namespace render
