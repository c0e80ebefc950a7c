#pragma once
// Image sources: each reader turns one stored format into rows of 24-bit pixels (blue, green,
// red), top row first. The data stays in memory; rows of 24-bit formats are handed out as
// pointers into it. Every header field is checked against the data size before use, and a
// bad image raises GImageError (after naming it in the engine's error file).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// Format codes shared by readers and writers.
enum GImageFormat : int {
    kImagePng = 1,
    kImageBmp24 = 2,
    kImageBmp8 = 3,
    kImageRaw24 = 4,
    kImageRaw565 = 5,
};

// Images wider or higher than this are refused, so every size computed from a header fits
// easily in 64 bits and no allocation follows a hostile header.
constexpr int kMaxImageDimension = 8192;

class GImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the text to the engine's error file (when an engine exists) and throws GImageError.
[[noreturn]] void RaiseImageError(const char* format, ...) __attribute__((format(printf, 1, 2)));

class GImageReader {
public:
    virtual ~GImageReader() = default;
    // The next row as B, G, R bytes: the buffer (at least width x 3 bytes) or a pointer into
    // the image data. Throws GImageError when no row is left.
    virtual const std::uint8_t* NextRow(std::uint8_t* buffer) = 0;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetBits() const { return mBits; }
    int GetFormat() const { return mFormat; }

protected:
    int mWidth = 0;
    int mHeight = 0;
    int mBits = 0;
    int mFormat = 0;
    int mRowsRead = 0;
    // Counts a row; raises the error when every row was read already.
    void TakeRow(const char* name);
};

// 24-bit and 8-bit uncompressed BMP; rows are stored bottom-up.
class GBmp24Reader : public GImageReader {
public:
    GBmp24Reader(const void* data, std::size_t size, const char* name);
    const std::uint8_t* NextRow(std::uint8_t* buffer) override;

private:
    const std::uint8_t* mPixels = nullptr;
    std::size_t mStride = 0;
    std::string mName;
};

class GBmp8Reader : public GImageReader {
public:
    GBmp8Reader(const void* data, std::size_t size, const char* name);
    const std::uint8_t* NextRow(std::uint8_t* buffer) override;
    // The next row of raw palette indices (advances like NextRow).
    const std::uint8_t* NextIndexRow();
    int GetColorCount() const { return mColorCount; }
    // Fills GetColorCount() colours (B << 16) | (G << 8) | R.
    void GetPalette(std::uint32_t* colors) const;

private:
    const std::uint8_t* mPixels = nullptr;
    std::size_t mStride = 0;
    int mColorCount = 0;
    // Always 256 entries, zero beyond the file's palette, so any index byte has a colour.
    std::uint32_t mPalette[256] = {};
    std::string mName;
};

// The engine's raw dumps, given the data from the height field on (after the magic).
class GRawRgb24Reader : public GImageReader {
public:
    GRawRgb24Reader(const void* data, std::size_t size, const char* name);
    const std::uint8_t* NextRow(std::uint8_t* buffer) override;

private:
    const std::uint8_t* mPixels = nullptr;
    std::size_t mStride = 0;
    std::string mName;
};

class GRawRgb565Reader : public GImageReader {
public:
    GRawRgb565Reader(const void* data, std::size_t size, const char* name);
    const std::uint8_t* NextRow(std::uint8_t* buffer) override;

private:
    const std::uint8_t* mPixels = nullptr;
    std::size_t mStride = 0;
    std::string mName;
};

// 8-bit RGB PNG without interlacing, decoded by libpng with a read function bounded by the
// data size.
class GPngReader : public GImageReader {
public:
    GPngReader(const void* data, std::size_t size, const char* name);
    ~GPngReader() override;
    const std::uint8_t* NextRow(std::uint8_t* buffer) override;

    struct State;

private:
    std::unique_ptr<State> mState;
};

// Picks the reader by the data's signature and forwards the row calls.
class GImageFileReader : public GImageReader {
public:
    GImageFileReader(const void* data, std::size_t size, const char* name);
    ~GImageFileReader() override;
    const std::uint8_t* NextRow(std::uint8_t* buffer) override;
    GImageReader* GetReader() const { return mReader.get(); }

private:
    std::unique_ptr<GImageReader> mReader;
};

// The signature tests of the dispatcher.
bool IsPngData(const void* data, std::size_t size);
// A BMP with that bit count at offset 28.
bool IsBmpData(const void* data, std::size_t size, int bits);

// 5-6-5 packing and expansion of B, G, R pixels.
inline std::uint16_t PackRgb565(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline void ExpandRgb565(std::uint16_t p, std::uint8_t* bgr) {
    bgr[0] = static_cast<std::uint8_t>((p << 3) & 0xFF);
    bgr[1] = static_cast<std::uint8_t>((p >> 3) & 0xFC);
    bgr[2] = static_cast<std::uint8_t>((p >> 8) & 0xF8);
}
