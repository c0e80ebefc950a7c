// The BMP and raw writers and the format dispatcher.
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/storage/output_stream.h"

#include <cstring>

namespace {

// Returns 64 bits so that GetMaxSize can multiply by the height without overflow. Rounds as the
// readers do: 3 pixels of 2 bytes take 8.
std::int64_t Stride(int width, int bytesPerPixel) {
    return (static_cast<std::int64_t>(width) * bytesPerPixel + 3) & ~std::int64_t{3};
}

// Stores the low 16 bits, low byte first, and drops the rest; Put32 relies on that when it passes
// the whole value for its lower half.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// An empty write succeeds without calling the stream.
bool WriteAll(GOutputStream& out, const void* data, std::size_t size) {
    return size == 0 || out.Write(data, static_cast<std::int32_t>(size), 1) == 1;
}

// The same limits as the readers', so no size is written that they would refuse.
bool ValidSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension;
}

// The magic must have at least four characters. Without it only the last four bytes go out, which
// is the form the raw readers take.
bool WriteRawHeader(GOutputStream& out, const char* magic, bool withMagic, int width, int height) {
    std::uint8_t header[8];
    std::memcpy(header, magic, 4);
    Put16(header + 4, static_cast<std::uint32_t>(height));
    Put16(header + 6, static_cast<std::uint32_t>(width));
    return withMagic ? WriteAll(out, header, 8) : WriteAll(out, header + 4, 4);
}

} // namespace

// ---- BMP 24-bit ----

std::int64_t GBmp24Writer::GetMaxSize() const {
    return Stride(mWidth, 3) * mHeight + 54;
}

bool GBmp24Writer::Begin(GOutputStream& out) {
    if (!ValidSize(mWidth, mHeight))
        return false;
    const auto stride = static_cast<std::uint32_t>(Stride(mWidth, 3));
    // Fits 32 bits thanks to ValidSize: at most 24576 * 8192 = 201326592 bytes.
    const std::uint32_t image = stride * static_cast<std::uint32_t>(mHeight);
    // Fields not set below stay zero, among them the compression, which ReadBmpLayout requires to
    // be zero.
    std::uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, image + 54);
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<std::uint32_t>(mWidth));
    // A positive height marks the rows as bottom-up, matching the order WriteRow places them in.
    Put32(header + 22, static_cast<std::uint32_t>(mHeight));
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, image);
    if (!WriteAll(out, header, sizeof header))
        return false;
    // The pixel area is written out (zeros) so the rows can be placed bottom-up by seeking
    // back and the file has its full length even when a seek past its end would not extend it.
    mRow.assign(stride, 0);
    for (int y = 0; y < mHeight; ++y)
        if (!WriteAll(out, mRow.data(), mRow.size()))
            return false;
    // The first WriteRow steps back from this position, and End returns to it.
    mEnd = out.Tell();
    return mEnd >= 0;
}

bool GBmp24Writer::WriteRow(GOutputStream& out, const std::uint8_t* row) {
    const auto stride = static_cast<std::int32_t>(mRow.size());
    // The row buffer is empty until Begin has accepted the size.
    if (stride == 0)
        return false;
    // Only the pixels are overwritten; the padding keeps the zeros from Begin.
    std::memcpy(mRow.data(), row, static_cast<std::size_t>(mWidth) * 3);
    // Steps back one row, writes it, and steps back again to where the next one ends. With 5 x 2
    // pixels the file has 86 bytes: the first row fills 70 to 85, the second 54 to 69. The stream
    // must not be moved between calls, and no more than mHeight rows may be written.
    return out.Seek(-stride, 1) >= 0 && WriteAll(out, mRow.data(), mRow.size()) &&
           out.Seek(-stride, 1) >= 0;
}

bool GBmp24Writer::End(GOutputStream& out) {
    // The last row leaves the stream at the start of the pixels; going to the end makes later
    // output follow the picture.
    return out.Seek(mEnd, 0) >= 0;
}

// ---- raw ----

std::int64_t GRawRgb24Writer::GetMaxSize() const {
    return Stride(mWidth, 3) * mHeight + (mMagic ? 8 : 4);
}

bool GRawRgb24Writer::Begin(GOutputStream& out) {
    if (!ValidSize(mWidth, mHeight) || mWidth > 0xFFFF || mHeight > 0xFFFF)
        return false;
    mRow.assign(static_cast<std::size_t>(Stride(mWidth, 3)), 0);
    return WriteRawHeader(out, "42nM", mMagic, mWidth, mHeight);
}

bool GRawRgb24Writer::WriteRow(GOutputStream& out, const std::uint8_t* row) {
    if (mRow.empty())
        return false;
    std::memcpy(mRow.data(), row, static_cast<std::size_t>(mWidth) * 3);
    // Rows simply follow each other, top row first, so this writer never seeks.
    return WriteAll(out, mRow.data(), mRow.size());
}

std::int64_t GRawRgb565Writer::GetMaxSize() const {
    return Stride(mWidth, 2) * mHeight + (mMagic ? 8 : 4);
}

bool GRawRgb565Writer::Begin(GOutputStream& out) {
    if (!ValidSize(mWidth, mHeight))
        return false;
    mRow.assign(static_cast<std::size_t>(Stride(mWidth, 2)), 0);
    return WriteRawHeader(out, "61nM", mMagic, mWidth, mHeight);
}

bool GRawRgb565Writer::WriteRow(GOutputStream& out, const std::uint8_t* row) {
    if (mRow.empty())
        return false;
    // Packing keeps the upper 5, 6 and 5 bits: blue 255, green 128, red 0 becomes 0x041F, stored
    // as 1F 04.
    for (int x = 0; x < mWidth; ++x)
        Put16(mRow.data() + x * 2, PackRgb565(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]));
    return WriteAll(out, mRow.data(), mRow.size());
}

bool GRawRgb565Writer::End(GOutputStream&) {
    // With the buffer empty, WriteRow fails until Begin is called again.
    mRow.clear();
    mRow.shrink_to_fit();
    return true;
}

// ---- dispatcher ----

GImageFileWriter::GImageFileWriter(int width, int height, int format, bool writeMagic)
    : GImageWriter(width, height) {
    // kImageBmp8 is a reader's format only and falls to the default, which leaves mWriter null.
    // writeMagic matters to the raw formats alone.
    switch (format) {
    case kImagePng:
        mWriter = std::make_unique<GPngWriter>(width, height, 24, 6);
        break;
    case kImageBmp24:
        mWriter = std::make_unique<GBmp24Writer>(width, height);
        break;
    case kImageRaw24:
        mWriter = std::make_unique<GRawRgb24Writer>(width, height, writeMagic);
        break;
    case kImageRaw565:
        mWriter = std::make_unique<GRawRgb565Writer>(width, height, writeMagic);
        break;
    default:
        break;
    }
}

std::int64_t GImageFileWriter::GetMaxSize() const {
    // Zero here means that there is no writer.
    return mWriter ? mWriter->GetMaxSize() : 0;
}
bool GImageFileWriter::Begin(GOutputStream& out) {
    return mWriter && mWriter->Begin(out);
}
bool GImageFileWriter::WriteRow(GOutputStream& out, const std::uint8_t* row) {
    return mWriter && mWriter->WriteRow(out, row);
}
bool GImageFileWriter::End(GOutputStream& out) {
    return mWriter && mWriter->End(out);
}
