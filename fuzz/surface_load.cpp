// Any image data loaded into a surface of every kind, with and without a texture device and
// in every size class: the first three bytes choose, the rest is the image.
#include "engine/display/display_state.h"
#include "engine/display/image_reader.h"
#include "engine/display/render_device.h"
#include "engine/display/surface.h"
#include "platform/display/display_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void SetUpDisplay() {
    GDisplayState& d = GetDisplayState();
    if (d.mDirectDraw)
        return;
    plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
    d.mScreenFormat = plat::PixelFormat::Rgb565();
    d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
    d.mColorTextureFormat = plat::PixelFormat::Rgb565();
    d.mDeepAlphaFormat = plat::PixelFormat::Argb4444();
    d.mShallowAlphaFormat = plat::PixelFormat::Argb1555();
    Build4444Table(d.m4444Table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    SetUpDisplay();
    const int kind = data[0] % 8;
    const int flags = data[1] & 7;
    const bool device = (data[1] & 8) != 0;
    const int sizeClass = data[2] % 3;
    SetRenderDevice(device ? std::make_unique<GRenderDevice>() : nullptr);
    if (GRenderDevice* record = GetRenderDevice()) {
        record->mMaxSizeX = record->mMaxSizeY = 256;
        record->mSquareTexturesOnly = (data[1] & 16) != 0;
        record->mMustBlendAlpha = (data[1] & 32) != 0;
    }
    SetSurfaceQualityLevel(data[2] / 3 % 3);
    std::vector<std::uint8_t> image(data + 3, data + size);
    try {
        GImageFileReader reader(image.data(), image.size(), "fuzz");
        // Big images are valid but only slow the search down.
        if (static_cast<long long>(reader.GetWidth()) * reader.GetHeight() > 512 * 512)
            return 0;
        GSurface surface;
        if (surface.LoadImage(reader, "fuzz", kind, flags, sizeClass)) {
            volatile std::uint32_t sum = 0;
            for (int y = 0; y < surface.GetHeight(); y += 7)
                for (int x = 0; x < surface.GetWidth(); x += 5)
                    sum = sum + surface.GetPixel(x, y) + surface.IsTransparentAt(x, y);
        }
    } catch (const GImageError&) {
    }
    return 0;
}
