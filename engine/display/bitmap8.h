#pragma once
// An 8-bit palettised image kept in plain memory: the program uses such bitmaps where it needs
// bytes rather than colours, for example as the per-pixel weights of a blend. A named cached
// resource of the engine's bitmap table, loaded on demand from "<name>.bmp".
#include "engine/core/resource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GBitmap8 : public GResource {
public:
    explicit GBitmap8(const char* name);
    ~GBitmap8() override;

    void Load() override;
    int Unload() override;
    const char* GetTypeName() const override { return "bitmap8"; }

    // False, with nothing reported, when "<name>.bmp" is missing.
    bool TryLoad();
    // An image of that size (contents not cleared); false for a size out of range.
    bool Create(int width, int height);
    // The pixels from an 8-bit BMP in memory; any other image gives deterministic noise of
    // the image's size (and a log line), data no reader knows gives an empty bitmap.
    void LoadFromData(const void* data, std::size_t size, const char* fileName);

    int GetWidth();
    int GetHeight();
    int GetStride();
    const std::uint32_t* GetPalette(int* count);
    std::uint8_t* GetPixels();
    std::uint8_t* LockPixels();
    int GetPixel(int x, int y);
    bool IsLockedNow() const { return m_Loaded && m_LockCount > 0; }

private:
    bool LoadFile(bool reportMissing);
    void FreeAll();

    std::vector<std::uint8_t> mPixels;
    int mWidth = 0;
    int mHeight = 0;
    int mStride = 0;
    std::vector<std::uint32_t> mPalette;
};
