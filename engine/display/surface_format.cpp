// Pixel format kinds: names, descriptions, colour conversions and the texture size rule.
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/render_device.h"
#include "engine/display/surface.h"

namespace {

// Describes the 16-bit pixel layout of each surface kind, converts colours to and from it, and
// fits texture sizes to the 3D device. Both colour conversions go through GetKindFormatInfo, which
// prefers what the display state holds and falls back to fixed descriptions, so they also work
// before the display is set up. The quality level is kept here as a plain number from 0 to 2.
int gQualityLevel = 2;

const GFormatInfo& Fixed(const plat::PixelFormat& format) {
    // Descriptions of the fixed formats, made once.
    static const GFormatInfo k565 = GetFormatInfo(plat::PixelFormat::Rgb565());
    static const GFormatInfo k1555 = GetFormatInfo(plat::PixelFormat::Argb1555());
    static const GFormatInfo k4444 = GetFormatInfo(plat::PixelFormat::Argb4444());
    if (format == plat::PixelFormat::Argb1555())
        return k1555;
    if (format == plat::PixelFormat::Argb4444())
        return k4444;
    return k565;
}

// A zero red mask marks a description that has not been filled in, which sends the caller to a
// fixed one.
bool HasFormat(const GFormatInfo& info) {
    return info.red.mask != 0;
}

// For a channel with loss 3 and shift 11, 0xFF becomes 31 and then 0xF800; a channel the format
// lacks contributes nothing.
std::uint32_t ToChannel(std::uint32_t value, const GChannelInfo& c) {
    return c.mask ? ((value >> c.loss) << c.shift) & c.mask : 0u;
}

// The lost low bits come back as zeros, so a full five-bit channel (31, loss 3) reads as 248, not
// 255.
std::uint32_t FromChannel(std::uint32_t pixel, const GChannelInfo& c) {
    return c.mask ? (((pixel & c.mask) >> c.shift) << c.loss) & 0xFF : 0u;
}

std::uint32_t NextPowerOfTwo(std::uint32_t v) {
    std::uint32_t p = 1;
    while (p < v && p < 0x40000000u)
        p <<= 1;
    return p;
}

} // namespace

void SetSurfaceQualityLevel(int level) {
    gQualityLevel = level < 0 ? 0 : (level > 2 ? 2 : level);
}

int GetSurfaceQualityLevel() {
    return gQualityLevel;
}

const char* GetFormatName(int kind) {
    static const char* const kNames[] = {"SCREEN", "TEXTURE", "ATEXTURE", "565",
                                         "1555",   "4444",    "SHADOW",   "LMAP"};
    return kind >= 0 && kind < 8 ? kNames[kind] : "Unknown";
}

const GFormatInfo& GetKindFormatInfo(int kind) {
    const GDisplayState& d = GetDisplayState();
    switch (kind) {
    case kKindScreen:
        return HasFormat(d.mScreenInfo) ? d.mScreenInfo : Fixed(plat::PixelFormat::Rgb565());
    case kKindTexture: {
        // Rebuilt on each call, so it follows the display's current format. The caller gets a
        // reference to this thread's copy, which the next call for the same kind on the same
        // thread overwrites.
        static thread_local GFormatInfo info;
        info = GetFormatInfo(d.mColorTextureFormat);
        return HasFormat(info) ? info : Fixed(plat::PixelFormat::Rgb565());
    }
    case kKindAlphaTexture: {
        static thread_local GFormatInfo info;
        info = GetFormatInfo(d.mDeepAlphaFormat);
        return HasFormat(info) ? info : Fixed(plat::PixelFormat::Argb4444());
    }
    // The fixed formats as the display's set-up described them; before a set-up, the same
    // descriptions made here.
    case kKind1555:
        return HasFormat(d.m1555Info) ? d.m1555Info : Fixed(plat::PixelFormat::Argb1555());
    case kKind4444:
        return HasFormat(d.m4444Info) ? d.m4444Info : Fixed(plat::PixelFormat::Argb4444());
    default:
        return HasFormat(d.m565Info) ? d.m565Info : Fixed(plat::PixelFormat::Rgb565());
    }
}

std::uint16_t ColorToKindPixel(std::uint32_t color, int kind) {
    const GFormatInfo& f = GetKindFormatInfo(kind);
    return static_cast<std::uint16_t>(
        ToChannel(color & 0xFF, f.red) | ToChannel((color >> 8) & 0xFF, f.green) |
        ToChannel((color >> 16) & 0xFF, f.blue) | ToChannel(color >> 24, f.alpha));
}

std::uint32_t KindPixelToColor(std::uint16_t pixel, int kind) {
    const GFormatInfo& f = GetKindFormatInfo(kind);
    return FromChannel(pixel, f.red) | (FromChannel(pixel, f.green) << 8) |
           (FromChannel(pixel, f.blue) << 16) | (FromChannel(pixel, f.alpha) << 24);
}

GSize AdjustTextureSize(GSize size) {
    std::int64_t w = size.cx, h = size.cy;
    if (const GRenderDevice* device = GetRenderDevice()) {
        if (device->mSquareTexturesOnly) {
            const std::int64_t area = w * h;
            std::int64_t e = 1;
            // Finds the smallest power of two whose square holds the area: 64 x 16 is 1024 texels
            // and gives 32 x 32.
            while (e * e < area && e < 0x8000)
                e <<= 1;
            w = h = e;
        }
        if (w < device->mMinSizeX)
            w = device->mMinSizeX;
        if (h < device->mMinSizeY)
            h = device->mMinSizeY;
        if (device->mMaxSizeX > 0 && w > device->mMaxSizeX)
            w = device->mMaxSizeX;
        if (device->mMaxSizeY > 0 && h > device->mMaxSizeY)
            h = device->mMaxSizeY;
    }
    if (w <= 0)
        w = 1;
    if (h <= 0)
        h = 1;
    // Rounds up, so 100 x 30 becomes 128 x 32; the cap keeps the value within 32 bits.
    w = NextPowerOfTwo(static_cast<std::uint32_t>(w > 0x40000000 ? 0x40000000 : w));
    h = NextPowerOfTwo(static_cast<std::uint32_t>(h > 0x40000000 ? 0x40000000 : h));
    return GSize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
}
