#pragma once
// Descriptions of 16-bit pixel formats: per channel its shift, loss, mask and maximum, and the
// texture formats picked from what the 3D device offers.
#include "platform/display/display_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct GChannelInfo {
    int shift = 0; // trailing zero bits of the mask
    int loss = 8;  // 8 minus the bits of the channel (8 for an empty mask)
    std::uint32_t mask = 0;
    std::uint32_t max = 0; // the mask shifted down
};

// Alpha, red, green, blue.
struct GFormatInfo {
    GChannelInfo alpha;
    GChannelInfo red;
    GChannelInfo green;
    GChannelInfo blue;
};

int CountBits(std::uint32_t value);
GChannelInfo GetChannelInfo(std::uint32_t mask);
GFormatInfo GetFormatInfo(const plat::PixelFormat& format);
// One character per bit from the top: "r", "g", "b", "A" or ".", a blank after every fourth.
std::string DescribePixelFormat(const plat::PixelFormat& format);
// Whether the red, green, blue and alpha masks are those of 565.
bool IsFormat565(const plat::PixelFormat& format);

// The choices among the device's texture formats; false when none fits.
bool PickColorTextureFormat(const std::vector<plat::PixelFormat>& formats, plat::PixelFormat& out);
bool PickDeepAlphaTextureFormat(const std::vector<plat::PixelFormat>& formats,
                                plat::PixelFormat& out);
bool PickShallowAlphaTextureFormat(const std::vector<plat::PixelFormat>& formats,
                                   plat::PixelFormat& out);

// The 4096-entry table of 4444 pixels for 12-bit colours (alpha from the brightness).
void Build4444Table(std::vector<std::uint16_t>& table);

// A 0xRRGGBB colour as a pixel of the format.
std::uint32_t ColorToPixel(std::uint32_t rgb, const GFormatInfo& format);
// A pixel of the format as 0xRRGGBB.
std::uint32_t PixelToColor(std::uint32_t pixel, const GFormatInfo& format);
