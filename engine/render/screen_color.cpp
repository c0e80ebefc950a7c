/*
 * Packs three colour channels into one 0xRRGGBB word and has ColorToPixel reduce it to a given
 * 16-bit format or the display's own.
 */
#include "engine/render/screen_color.h"

#include "engine/display/display_state.h"

namespace render {

std::uint16_t PackScreenColor(int r, int g, int b, const GFormatInfo& format) {
    // Masking wraps out-of-range channels instead of saturating them: 256 becomes 0.
    const std::uint32_t rgb = ((static_cast<std::uint32_t>(r) & 0xFFu) << 16) |
                              ((static_cast<std::uint32_t>(g) & 0xFFu) << 8) |
                              (static_cast<std::uint32_t>(b) & 0xFFu);
    return static_cast<std::uint16_t>(ColorToPixel(rgb, format));
}

std::uint16_t PackScreenColor(int r, int g, int b) {
    return PackScreenColor(r, g, b, GetDisplayState().mScreenInfo);
}

} // namespace render
