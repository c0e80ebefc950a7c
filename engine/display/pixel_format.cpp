/*
 * Derives channel layouts from pixel format masks, chooses texture formats by them and converts
 * single colours. GetFormatInfo turns each mask into a shift and a loss, and ColorToPixel and
 * PixelToColor rely on these, so the info passed in must describe the pixels at hand. The pickers
 * count mask bits directly and need no such info.
 */
#include "engine/display/pixel_format.h"

int CountBits(std::uint32_t value) {
    int bits = 0;
    // Each step clears the lowest set bit, so 0x07E0 takes six rounds.
    for (; value; value &= value - 1)
        ++bits;
    return bits;
}

GChannelInfo GetChannelInfo(std::uint32_t mask) {
    GChannelInfo info;
    info.mask = mask;
    // An empty mask has to leave here, as the loop below would find no set bit to stop at.
    if (!mask)
        return info;
    while (!((mask >> info.shift) & 1u))
        ++info.shift;
    // For 0x07E0 the shift is 5, the loss 2 and the maximum 0x3F.
    info.loss = 8 - CountBits(mask);
    info.max = mask >> info.shift;
    return info;
}

GFormatInfo GetFormatInfo(const plat::PixelFormat& format) {
    GFormatInfo info;
    info.alpha = GetChannelInfo(format.alphaMask);
    info.red = GetChannelInfo(format.redMask);
    info.green = GetChannelInfo(format.greenMask);
    info.blue = GetChannelInfo(format.blueMask);
    return info;
}

std::string DescribePixelFormat(const plat::PixelFormat& format) {
    std::string text;
    // A bit count of zero is read as 16. The 565 masks give "rrrr rggg gggb bbbb " with a blank at
    // the end.
    const int bits = format.bitCount ? static_cast<int>(format.bitCount) : 16;
    for (int bit = bits - 1; bit >= 0; --bit) {
        const std::uint32_t m = 1u << bit;
        text += (format.redMask & m)     ? 'r'
                : (format.greenMask & m) ? 'g'
                : (format.blueMask & m)  ? 'b'
                : (format.alphaMask & m) ? 'A'
                                         : '.';
        if (bit % 4 == 0)
            text += ' ';
    }
    return text;
}

bool IsFormat565(const plat::PixelFormat& format) {
    return format.redMask == 0xF800 && format.greenMask == 0x07E0 && format.blueMask == 0x001F &&
           format.alphaMask == 0;
}

bool PickColorTextureFormat(const std::vector<plat::PixelFormat>& formats, plat::PixelFormat& out) {
    int best = -1;
    for (const plat::PixelFormat& f : formats) {
        if (f.bitCount != 16 || !(f.flags & plat::DDPF_RGB) ||
            (f.flags & (plat::DDPF_ALPHA | plat::DDPF_LUMINANCE | plat::DDPF_BUMPDUDV)))
            continue;
        const int bits = CountBits(f.redMask) + CountBits(f.greenMask) + CountBits(f.blueMask);
        // 565 with 16 colour bits beats 555 with 15; among equals the later entry wins.
        if (bits >= best) {
            best = bits;
            out = f;
        }
    }
    return best >= 0;
}

namespace {
bool PickAlpha(const std::vector<plat::PixelFormat>& formats, plat::PixelFormat& out, bool most) {
    int best = -1;
    for (const plat::PixelFormat& f : formats) {
        if (f.bitCount != 16 || !(f.flags & plat::DDPF_RGB) || !(f.flags & plat::DDPF_ALPHAPIXELS))
            continue;
        const int bits = CountBits(f.alphaMask);
        // The first match is taken whatever its depth, since no count could be below the starting
        // -1. Between 4444 and 1555, most picks the former and its opposite the latter.
        if (best < 0 || (most ? bits >= best : bits <= best)) {
            best = bits;
            out = f;
        }
    }
    return best >= 0;
}
} // namespace

bool PickDeepAlphaTextureFormat(const std::vector<plat::PixelFormat>& formats,
                                plat::PixelFormat& out) {
    return PickAlpha(formats, out, true);
}

bool PickShallowAlphaTextureFormat(const std::vector<plat::PixelFormat>& formats,
                                   plat::PixelFormat& out) {
    return PickAlpha(formats, out, false);
}

void Build4444Table(std::vector<std::uint16_t>& table) {
    table.assign(4096, 0);
    for (std::uint32_t c = 0; c < 4096; ++c) {
        const std::uint32_t r = (c >> 8) & 15, g = (c >> 4) & 15, b = c & 15;
        // Alpha falls as the colour gets brighter: the result is 15 minus the whole average of r,
        // g and b. Black gives 0xFF00 >> 12 = 15; white gives 241 * 0xFF00 >> 12 = 3840, whose low
        // four bits are 0.
        const std::uint32_t alpha = (((16 * (r + g + b)) / 3 + 1) * 0xFF00u) >> 12 & 15;
        table[c] = static_cast<std::uint16_t>((alpha << 12) | c);
    }
}

std::uint32_t ColorToPixel(std::uint32_t rgb, const GFormatInfo& f) {
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    auto channel = [](std::uint32_t v, const GChannelInfo& c) {
        // The low bits are cut, not rounded: 0xFF8040 becomes 0xFC08 in 565.
        return c.mask ? ((v >> c.loss) << c.shift) & c.mask : 0u;
    };
    return channel(r, f.red) | channel(g, f.green) | channel(b, f.blue);
}

std::uint32_t PixelToColor(std::uint32_t pixel, const GFormatInfo& f) {
    auto channel = [pixel](const GChannelInfo& c) {
        // The lost bits come back as zeros, so 565 white, 0xFFFF, reads as 0xF8FCF8.
        return c.mask ? ((pixel & c.mask) >> c.shift) << c.loss : 0u;
    };
    return (channel(f.red) << 16) | (channel(f.green) << 8) | channel(f.blue);
}
