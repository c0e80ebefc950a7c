// A bitmap font from any glyph bitmap and description: configured, then measuring, wrapping
// and drawing text. Byte 0 and 1 give the bitmap's size, the pixels follow, the rest is the
// description (also drawn as the text). Tall bitmaps repeat a band of pixels.
#include "engine/display/font.h"
#include "engine/display/display_state.h"
#include "engine/display/surface.h"
#include "engine/storage/config_file.h"
#include "platform/display/display_device.h"
#include "tests/support/test_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TestEngine* engine = [] {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        return new TestEngine;
    }();
    if (size < 3)
        return 0;
    // A height byte with its top bit set asks for a tall bitmap (up to 1271 lines) whose band
    // of 1 + byte 2 % 48 lines of pixels repeats down to the bottom; otherwise the pixels give
    // the whole bitmap of up to 48 lines.
    const bool tall = (data[1] & 0x80) != 0;
    const int width = 1 + data[0] % 96;
    const int height = tall ? 1 + (data[1] & 0x7F) * 10 : 1 + data[1] % 48;
    const int band = tall ? 1 + data[2] % 48 : height;
    const std::size_t start = tall ? 3 : 2;
    const std::size_t pixels = static_cast<std::size_t>(width) * band * 2;
    if (size < start + pixels)
        return 0;
    const std::uint32_t bitmap = engine->CreateSprite("fuzzfont", width, height, kKindScreen);
    int pitch = 0;
    if (std::uint16_t* out = engine->LockSpritePixels(bitmap, &pitch)) {
        for (int y = 0; y < height; ++y)
            std::memcpy(reinterpret_cast<std::uint8_t*>(out) + static_cast<std::size_t>(y) * pitch,
                        data + start + static_cast<std::size_t>(y % band) * width * 2,
                        static_cast<std::size_t>(width) * 2);
        engine->UnlockSpritePixels(bitmap);
    }
    const std::string text(reinterpret_cast<const char*>(data) + start + pixels,
                           size - start - pixels);
    ConfigFile description;
    description.Scan("Bitmap Name = fuzzfont\n" + text);
    description.SetSection("");
    {
        Font font;
        font.Configure(description);
        GSize extent;
        int count = 0;
        font.MeasureText(&extent, &count, 50, text.c_str(), static_cast<int>(text.size()));
        int ends[16], widths[16];
        font.WrapText(ends, widths, 16, nullptr, 1 + data[0] % 60, text.c_str(),
                      static_cast<int>(text.size()));
        const std::uint32_t canvas = engine->CreateSprite("canvas", 64, 48, kKindScreen);
        const GRect clip(2, 3, 60, 40);
        font.DrawTextInRect(canvas, GRect(0, 0, 64, 48), data[1] % 4, data[0] & 0x3F, text.c_str(),
                            static_cast<int>(text.size()), &clip, nullptr);
    }
    engine->m_Sprites.Clear();
    return 0;
}
