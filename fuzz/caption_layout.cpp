// Arbitrary text at arbitrary widths through the caption layout: never more than twenty lines,
// break offsets inside the text and rising, and the layout ends for any width. Bytes 0-1 give
// the width, the rest is the text. The font is made in memory by the font tools.
#include "app/screens/caption.h"
#include "engine/display/display_state.h"
#include "engine/display/font.h"
#include "engine/display/surface.h"
#include "engine/storage/config_file.h"
#include "platform/display/display_device.h"
#include "tests/support/test_engine.h"
#include "tools/font_tools/font_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The glyph bitmap (24-bit, bottom-up rows) copied into a sprite of the screen's format.
Font* MakeFont(TestEngine& engine) {
    fonttools::FontLayout layout;
    layout.name = "fuzzcaption";
    layout.cellHeight = 9;
    layout.ascent = 7;
    for (int c = 33; c < 127; ++c) {
        fonttools::Glyph g;
        g.code = static_cast<unsigned char>(c);
        g.width = 3 + c % 5;
        g.coverage.assign(static_cast<std::size_t>(g.width * layout.cellHeight), 255);
        layout.glyphs.push_back(g);
    }
    fonttools::FontFiles files;
    std::string error;
    if (!fonttools::BuildFont(layout, files, error))
        std::abort();
    const auto* bmp = reinterpret_cast<const std::uint8_t*>(files.bitmap.data());
    const std::uint32_t offset = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | bmp[13] << 24;
    const int rowBytes = (files.width * 3 + 3) & ~3;
    const std::uint32_t sprite =
        engine.CreateSprite("fuzzcaption", files.width, files.height, kKindScreen);
    int pitch = 0;
    if (std::uint16_t* out = engine.LockSpritePixels(sprite, &pitch)) {
        for (int y = 0; y < files.height; ++y)
            for (int x = 0; x < files.width; ++x) {
                const std::uint8_t* p = bmp + offset +
                                        static_cast<std::size_t>(files.height - 1 - y) * rowBytes +
                                        static_cast<std::size_t>(x) * 3;
                out[static_cast<std::size_t>(y) * pitch / 2 + x] =
                    static_cast<std::uint16_t>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
            }
        engine.UnlockSpritePixels(sprite);
    }
    ConfigFile description;
    description.Scan(files.description);
    description.SetSection("");
    auto* font = new Font;
    font->Configure(description);
    return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TestEngine* engine = [] {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        return new TestEngine;
    }();
    static Font* font = MakeFont(*engine);
    if (size < 2)
        return 0;
    const int width = (data[0] | data[1] << 8) % 2000 - 100;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    Caption caption(GPoint(0, 480), width, text, font);
    if (caption.mNumLines < 0 || caption.mNumLines > Caption::kMaxLines)
        std::abort();
    int previous = 0;
    for (int i = 0; i < caption.mNumLines; ++i) {
        const int end = caption.mBreakOffsets[static_cast<std::size_t>(i)];
        if (end < previous || end > static_cast<int>(text.size()))
            std::abort();
        previous = end;
    }
    return 0;
}
