// A tool-tip style from any bytes: read, applied to a tool tip, which then shows, places and
// draws a tip whose text is the same bytes. The style's background bitmap is left out: a
// missing picture is the engine's fatal error, not the style reader's.
#include "app/ui/tip_style.h"
#include "app/ui/tool_tip.h"
#include "engine/core/region.h"
#include "engine/display/display_state.h"
#include "engine/display/font.h"
#include "engine/display/surface.h"
#include "platform/display/display_device.h"
#include "tests/support/test_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TestEngine* engine = [] {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        return new TestEngine;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TipStyle style = ParseTipStyle("fuzz.tip", text);
    style.mBackgroundBitmap.clear();
    style.mFontName.clear();
    {
        Font font; // no glyphs: measures and draws nothing, but every step runs
        ToolTip tip;
        tip.ApplyStyle(style);
        ToolTipSpec shown;
        shown.mFont = &font;
        shown.mText.assign(text.substr(0, 256));
        tip.ShowTip(shown);
        tip.Notify(ToolTip::kShowTimer);
        tip.Place();
        const std::uint32_t canvas = engine->CreateSprite("canvas", 64, 48, kKindScreen);
        GRegion clip;
        clip.AddRect(GRect(2, 3, 60, 40));
        tip.Draw(canvas, &clip);
        tip.Notify(ToolTip::kHideTimer);
    }
    engine->m_Sprites.Clear();
    return 0;
}
