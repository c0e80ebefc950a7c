// The BMP and raw readers, the dispatcher and the image error.
#include "engine/core/file_origin.h"
#include "engine/core/ventrix.h"
#include "engine/display/image_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds the value byte by byte, low byte first, so the host's byte order and the pointer's
// alignment do not matter: bytes 34 12 give 0x1234. The 32-bit result lets Read32 shift the upper
// half without overflow.
std::uint32_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}
std::uint32_t Read32(const std::uint8_t* p) {
    return Read16(p) | (Read16(p + 2) << 16);
}

// Rounds the row up to a multiple of four bytes: 5 pixels of 3 bytes are 15 bytes, and (15 + 3) &
// ~3 gives 16.
std::size_t Stride(int width, int bytesPerPixel) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel) + 3) &
           ~std::size_t{3};
}

// The bytes the rows take from the first pixel on: every row but the last is padded to four
// bytes; the last may end at its pixels (writers skip the padding by seeking, so a file can end
// there).
std::uint64_t PixelBytes(int width, int height, int bytesPerPixel) {
    // Needs a height of at least 1, so both callers refuse zero sizes first. A 5 x 2 picture at 3
    // bytes per pixel takes 16 + 15 = 31 bytes.
    return static_cast<std::uint64_t>(Stride(width, bytesPerPixel)) *
               static_cast<std::uint64_t>(height - 1) +
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bytesPerPixel);
}

// The BMP headers both BMP readers share; raises the reader's error when they do not fit.
struct BmpLayout {
    int width = 0;
    int height = 0;
    std::size_t pixelOffset = 0;
    std::uint32_t colorsUsed = 0;
};

// fail() throws, so code after a failed test never runs and the returned layout has passed every
// check here.
BmpLayout ReadBmpLayout(const std::uint8_t* d, std::size_t size, int bits, const char* name) {
    const char* message =
        bits == 24 ? "%s is not a valid 24-bit BMP file%s" : "%s is not a valid 8-bit BMP file%s";
    // The archive is looked up only for a message: every picture comes through here.
    const auto fail = [&] { RaiseImageError(message, name, FoundFileNote(name).c_str()); };
    // The size test must stay first: the others read header bytes that shorter data does not have.
    // The 54 bytes are the 14-byte file header and the 40-byte info header; one plane and no
    // compression are required.
    if (size < 54 || d[0] != 'B' || d[1] != 'M' || Read32(d + 14) != 40 || Read16(d + 26) != 1 ||
        Read32(d + 30) != 0 || Read16(d + 28) != static_cast<std::uint32_t>(bits))
        fail();
    BmpLayout layout;
    // Both sizes are stored as signed values; without the casts a top-down picture's negative
    // height would show up as a huge positive one.
    const auto width = static_cast<std::int32_t>(Read32(d + 18));
    const auto height = static_cast<std::int32_t>(Read32(d + 22));
    // Top-down images (negative height) are not read.
    if (width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension)
        fail();
    layout.width = width;
    layout.height = height;
    layout.pixelOffset = Read32(d + 10);
    layout.colorsUsed = Read32(d + 46);
    // Summed in 64 bits because the offset comes from the file and may be close to 2^32, where a
    // 32-bit sum could wrap and pass the test below.
    const std::uint64_t end =
        static_cast<std::uint64_t>(layout.pixelOffset) + PixelBytes(width, height, bits / 8);
    // An offset under 54 would place the pixels inside the headers. Data that ends exactly at the
    // last pixel is accepted.
    if (layout.pixelOffset < 54 || end > size)
        fail();
    return layout;
}

// The raw header after the magic: height and width as 16-bit values, then the rows.
void ReadRawLayout(const std::uint8_t* d, std::size_t size, int bytesPerPixel, const char* name,
                   int& width, int& height, std::size_t& stride) {
    if (size < 4)
        RaiseImageError("%s is not a valid raw image file%s", name, FoundFileNote(name).c_str());
    // Height comes before width, the order in which WriteRawHeader stores them.
    height = static_cast<int>(Read16(d));
    width = static_cast<int>(Read16(d + 2));
    stride = Stride(width, bytesPerPixel);
    // The zero tests run before PixelBytes, which subtracts one from the height. The added 4
    // stands for the two size fields in front of the rows.
    if (width == 0 || height == 0 || width > kMaxImageDimension || height > kMaxImageDimension ||
        4 + PixelBytes(width, height, bytesPerPixel) > size)
        RaiseImageError("%s is not a valid raw image file%s", name, FoundFileNote(name).c_str());
}

} // namespace

// Text beyond 599 characters is cut. Without an engine nothing is logged, but the exception is
// still thrown.
void RaiseImageError(const char* format, ...) {
    char text[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A damaged picture ends only the load that reads it: it is written to the error file and
    // the caller goes on without it, so the engine's fatal path stays for what is fatal.
    if (Ventrix* engine = GetEngine())
        engine->LogError("%s", text);
    // The exception keeps its own copy of the text, so the local buffer may go.
    throw GImageError(text);
}

// The check comes before the count, so a refused call changes nothing. After a successful one
// mRowsRead is the 1-based number of the row being handed out, and the NextRow methods work out
// their offsets from that.
void GImageReader::TakeRow(const char* name) {
    if (mRowsRead >= mHeight)
        RaiseImageError("%s has no more rows%s", name, FoundFileNote(name).c_str());
    ++mRowsRead;
}

// ---- BMP ----

GBmp24Reader::GBmp24Reader(const void* data, std::size_t size, const char* name)
    : mName(name ? name : "") {
    const auto* d = static_cast<const std::uint8_t*>(data);
    const BmpLayout layout = ReadBmpLayout(d, size, 24, mName.c_str());
    mWidth = layout.width;
    mHeight = layout.height;
    mBits = 24;
    mFormat = kImageBmp24;
    mStride = Stride(mWidth, 3);
    // Points into the caller's data, which must therefore outlive the reader and the rows it hands
    // out.
    mPixels = d + layout.pixelOffset;
}

// The buffer is not touched; the returned row lies in the image data.
const std::uint8_t* GBmp24Reader::NextRow(std::uint8_t*) {
    TakeRow(mName.c_str());
    // The top row is stored last. With a height of 3 the first call has mRowsRead at 1 and returns
    // stored row 2; the third returns stored row 0.
    return mPixels + static_cast<std::size_t>(mHeight - mRowsRead) * mStride;
}

GBmp8Reader::GBmp8Reader(const void* data, std::size_t size, const char* name)
    : mName(name ? name : "") {
    const auto* d = static_cast<const std::uint8_t*>(data);
    const BmpLayout layout = ReadBmpLayout(d, size, 8, mName.c_str());
    mWidth = layout.width;
    mHeight = layout.height;
    mBits = 8;
    mFormat = kImageBmp8;
    mStride = Stride(mWidth, 1);
    mPixels = d + layout.pixelOffset;
    // A count of zero in the header means the full 256 entries.
    mColorCount = layout.colorsUsed == 0 ? 256 : static_cast<int>(layout.colorsUsed);
    // The 256 limit is tested first, so the size sum only runs on a small count. A full palette
    // needs 54 + 256 * 4 = 1078 bytes.
    if (layout.colorsUsed > 256 || 54 + static_cast<std::size_t>(mColorCount) * 4 > size)
        RaiseImageError("%s is not a valid 8-bit BMP file%s", mName.c_str(),
                        FoundFileNote(mName.c_str()).c_str());
    for (int i = 0; i < mColorCount; ++i) {
        const std::uint8_t* e = d + 54 + static_cast<std::size_t>(i) * 4;
        // An entry is blue, green, red and a fourth byte that is ignored: 10 20 30 in hex becomes
        // 0x102030.
        mPalette[i] = (static_cast<std::uint32_t>(e[0]) << 16) |
                      (static_cast<std::uint32_t>(e[1]) << 8) | e[2];
    }
}

// Shares the row count with NextRow, so a caller that mixes the two gets each row once, in one
// form or the other.
const std::uint8_t* GBmp8Reader::NextIndexRow() {
    TakeRow(mName.c_str());
    return mPixels + static_cast<std::size_t>(mHeight - mRowsRead) * mStride;
}

const std::uint8_t* GBmp8Reader::NextRow(std::uint8_t* buffer) {
    const std::uint8_t* indices = NextIndexRow();
    for (int x = 0; x < mWidth; ++x) {
        // An index past the file's palette finds a zero entry and comes out black.
        const std::uint32_t c = mPalette[indices[x]];
        buffer[x * 3 + 0] = static_cast<std::uint8_t>(c >> 16);
        buffer[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
        buffer[x * 3 + 2] = static_cast<std::uint8_t>(c);
    }
    return buffer;
}

// The caller's array must hold GetColorCount() entries; the unused rest of the table is not
// copied.
void GBmp8Reader::GetPalette(std::uint32_t* colors) const {
    std::memcpy(colors, mPalette, static_cast<std::size_t>(mColorCount) * sizeof(std::uint32_t));
}

// ---- raw ----

GRawRgb24Reader::GRawRgb24Reader(const void* data, std::size_t size, const char* name)
    : mName(name ? name : "") {
    const auto* d = static_cast<const std::uint8_t*>(data);
    // Fills the size and stride members directly through the references.
    ReadRawLayout(d, size, 3, mName.c_str(), mWidth, mHeight, mStride);
    mBits = 24;
    mFormat = kImageRaw24;
    mPixels = d + 4;
}

const std::uint8_t* GRawRgb24Reader::NextRow(std::uint8_t*) {
    TakeRow(mName.c_str());
    // Raw rows are stored top row first, so the first call, with mRowsRead at 1, returns stored
    // row 0.
    return mPixels + static_cast<std::size_t>(mRowsRead - 1) * mStride;
}

GRawRgb565Reader::GRawRgb565Reader(const void* data, std::size_t size, const char* name)
    : mName(name ? name : "") {
    const auto* d = static_cast<const std::uint8_t*>(data);
    ReadRawLayout(d, size, 2, mName.c_str(), mWidth, mHeight, mStride);
    mBits = 16;
    mFormat = kImageRaw565;
    mPixels = d + 4;
}

const std::uint8_t* GRawRgb565Reader::NextRow(std::uint8_t* buffer) {
    TakeRow(mName.c_str());
    // The stride includes the padding: 5 pixels take 10 bytes, and the next row starts at 12.
    const std::uint8_t* row = mPixels + static_cast<std::size_t>(mRowsRead - 1) * mStride;
    // The low bits lost in packing come back as zeros, so a white 0xFFFF expands to 248, 252, 248
    // rather than 255 each.
    for (int x = 0; x < mWidth; ++x)
        ExpandRgb565(static_cast<std::uint16_t>(Read16(row + x * 2)), buffer + x * 3);
    return buffer;
}

// ---- dispatcher ----

bool IsBmpData(const void* data, std::size_t size, int bits) {
    const auto* d = static_cast<const std::uint8_t*>(data);
    // Offset 28 holds a 16-bit field, hence the 30 bytes. This only selects a reader, whose
    // constructor then checks the whole header.
    return size >= 30 && d[0] == 'B' && d[1] == 'M' &&
           Read16(d + 28) == static_cast<std::uint32_t>(bits);
}

GImageFileReader::GImageFileReader(const void* data, std::size_t size, const char* name) {
    const char* label = name ? name : "";
    const auto* d = static_cast<const std::uint8_t*>(data);
    // A BMP of another bit count matches none of the tests and ends in the error below. For raw
    // data the four magic bytes are skipped and taken off the size, since the raw readers start at
    // the height field.
    if (IsPngData(data, size))
        mReader = std::make_unique<GPngReader>(data, size, label);
    else if (IsBmpData(data, size, 24))
        mReader = std::make_unique<GBmp24Reader>(data, size, label);
    else if (IsBmpData(data, size, 8))
        mReader = std::make_unique<GBmp8Reader>(data, size, label);
    else if (size >= 4 && std::memcmp(d, "61nM", 4) == 0)
        mReader = std::make_unique<GRawRgb565Reader>(d + 4, size - 4, label);
    else if (size >= 4 && std::memcmp(d, "42nM", 4) == 0)
        mReader = std::make_unique<GRawRgb24Reader>(d + 4, size - 4, label);
    else
        RaiseImageError("%s is not a recognized bitmap file type%s", label,
                        FoundFileNote(label).c_str());
    // The base getters are not virtual, so the values are copied for them to answer here as well.
    // mRowsRead is not: the inner reader counts the rows.
    mWidth = mReader->GetWidth();
    mHeight = mReader->GetHeight();
    mBits = mReader->GetBits();
    mFormat = mReader->GetFormat();
}

GImageFileReader::~GImageFileReader() = default;

const std::uint8_t* GImageFileReader::NextRow(std::uint8_t* buffer) {
    return mReader->NextRow(buffer);
}
