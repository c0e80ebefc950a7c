// 8-bit bitmaps.
#include "engine/display/bitmap8.h"

#include "engine/core/file_origin.h"
#include "engine/core/frame_counter.h"
#include "engine/core/ventrix.h"
#include "engine/display/image_reader.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_mgr.h"

#include <cstring>
#include <string>

namespace {

// The noise that stands in for a bitmap that is not 8-bit: the same every time, so a wrong
// file gives the same picture on every run.
struct Noise {
    std::uint32_t seed = 0x5EED;
    // One step of a linear congruential generator, wrapping modulo 2^32. Bits 16 to 30 are
    // returned, so the result runs from 0 to 32767.
    int Next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    }
    // Drawn in two statements because the operands of | have no fixed order of evaluation, and
    // swapped draws would change the picture. Each draw has 15 bits, so bits 15 and 31 of the word
    // stay 0.
    std::uint32_t Word() {
        const std::uint32_t high = static_cast<std::uint32_t>(Next());
        return (high << 16) | static_cast<std::uint32_t>(Next());
    }
};

} // namespace

GBitmap8::GBitmap8(const char* name) : GResource(name) {}

GBitmap8::~GBitmap8() = default;

// Empties the image but leaves m_Loaded and the lock count alone; callers set or check those
// themselves.
void GBitmap8::FreeAll() {
    mPixels.clear();
    mPixels.shrink_to_fit();
    mPalette.clear();
    mWidth = mHeight = mStride = 0;
}

// True means that the file was opened, not that it held a usable image: LoadFromData may still
// leave the bitmap empty.
bool GBitmap8::LoadFile(bool reportMissing) {
    const std::string file = std::string(GetName()) + ".bmp";
    GFileHandle handle;
    // Without a file manager nothing is opened and the file counts as missing, so the code after
    // the handle check can use gFileMgr freely.
    if (gFileMgr)
        gFileMgr->Open(handle.Get(), file.c_str(), GFileMgr::kModeRead);
    if (!handle.Value()) {
        if (reportMissing)
            if (Ventrix* engine = GetEngine())
                engine->Error("Error opening %s%s", file.c_str(),
                              FileOriginNote(file.c_str()).c_str());
        return false;
    }
    GResource::Load();
    GFileRegion region;
    gFileMgr->MapRegion(region.Get(), handle.Value(), 0, -1);
    std::int32_t length = 0;
    const void* data = region.Value() ? gFileMgr->GetRegionData(region.Value(), &length) : nullptr;
    // A file that could not be mapped is passed on as null with size 0.
    LoadFromData(data, data && length > 0 ? static_cast<std::size_t>(length) : 0, file.c_str());
    return true;
}

void GBitmap8::Load() {
    if (!m_Loaded)
        LoadFile(true);
}

bool GBitmap8::TryLoad() {
    return m_Loaded || LoadFile(false);
}

int GBitmap8::Unload() {
    // A locked bitmap keeps its pixels, since someone may still hold the pointer from LockPixels;
    // the lock count is returned instead.
    if (m_LockCount > 0)
        return m_LockCount;
    FreeAll();
    return GResource::Unload();
}

bool GBitmap8::Create(int width, int height) {
    FreeAll();
    m_Loaded = true;
    m_LastUseFrame = gFrame;
    // A refused size leaves an empty bitmap that still counts as loaded.
    if (width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension)
        return false;
    mWidth = width;
    mHeight = height;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives a stride of 8, and a width of 8
    // stays 8.
    mStride = (width + 3) & ~3;
    mPixels.assign(static_cast<std::size_t>(mStride) * height, 0);
    return true;
}

void GBitmap8::LoadFromData(const void* data, std::size_t size, const char* fileName) {
    FreeAll();
    // Set before decoding, so Load does not read an unreadable file again each time.
    m_Loaded = true;
    try {
        if (data && IsBmpData(data, size, 8)) {
            GBmp8Reader reader(data, size, fileName);
            // Create starts afresh (palette too): the file's palette goes in after it.
            std::vector<std::uint32_t> palette(static_cast<std::size_t>(reader.GetColorCount()), 0);
            reader.GetPalette(palette.data());
            Create(reader.GetWidth(), reader.GetHeight());
            mPalette = std::move(palette);
            // Only the visible width is copied and the padding keeps its zeros. If Create refused
            // the size, mHeight is 0 and no row is read.
            for (int y = 0; y < mHeight; ++y)
                std::memcpy(&mPixels[static_cast<std::size_t>(y) * mStride], reader.NextIndexRow(),
                            static_cast<std::size_t>(mWidth));
            return;
        }
        // This reader supplies only the dimensions; its pixels are not used.
        GImageFileReader reader(data, size, fileName);
        Create(reader.GetWidth(), reader.GetHeight());
    } catch (const GImageError&) {
        // Unreadable data gives an empty bitmap; the error has been reported.
        FreeAll();
        return;
    }
    Noise noise;
    mPalette.resize(256);
    // The palette is drawn before the pixels, and that order is part of what makes the noise
    // repeatable.
    for (auto& entry : mPalette)
        entry = noise.Word();
    // The stride is a multiple of 4, so whole words fill the buffer, padding included: 5 by 3
    // pixels take 24 bytes, or 6 words.
    for (std::size_t i = 0; i + 4 <= mPixels.size(); i += 4) {
        const std::uint32_t word = noise.Word();
        std::memcpy(&mPixels[i], &word, 4);
    }
    if (Ventrix* engine = GetEngine())
        engine->Log("Error: %s is not a valid 8-bit BMP file. Using random bitmap instead...%s",
                    fileName ? fileName : "", FoundFileNote(fileName).c_str());
}

int GBitmap8::GetWidth() {
    Touch();
    return mWidth;
}
int GBitmap8::GetHeight() {
    Touch();
    return mHeight;
}
int GBitmap8::GetStride() {
    Touch();
    return mStride;
}
const std::uint32_t* GBitmap8::GetPalette(int* count) {
    Touch();
    if (count)
        *count = static_cast<int>(mPalette.size());
    return mPalette.empty() ? nullptr : mPalette.data();
}
std::uint8_t* GBitmap8::GetPixels() {
    Touch();
    return mPixels.empty() ? nullptr : mPixels.data();
}
// The lock holds off Unload, but Create and LoadFromData replace the buffer whatever the lock
// count, so fetch the pointer again after either.
std::uint8_t* GBitmap8::LockPixels() {
    Lock();
    return mPixels.empty() ? nullptr : mPixels.data();
}
int GBitmap8::GetPixel(int x, int y) {
    Touch();
    // Outside positions read as 0, which also covers an empty bitmap, whose width and height are
    // 0.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    // Rows are stride bytes apart: with a width of 5, pixel (2, 1) is at byte 8 + 2 = 10.
    return mPixels[static_cast<std::size_t>(y) * mStride + x];
}
