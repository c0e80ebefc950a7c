// A sprite, a blit effect, a fill blend and the auto sprite counter read from any text save:
// sizes, saved pixels, resolutions, colour keys and effect names come from the data.
#include "engine/core/main_window.h"
#include "engine/display/auto_sprite.h"
#include "engine/display/blit_fx.h"
#include "engine/display/display_state.h"
#include "engine/display/sprite.h"
#include "engine/storage/core_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/text_persist.h"
#include "platform/display/display_device.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GDisplayState& d = GetDisplayState();
    if (!d.mDirectDraw) {
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        InstallCorePersistence();
    }
    gScreenWidth = 800;
    gScreenHeight = 600;
    GMemoryInputStream in(data, static_cast<int32_t>(size));
    try {
        GTextPersistReader reader(nullptr, in);
        reader.BeginClass("S");
        reader.BeginInstance(0);
        GSprite sprite("fuzz", 3);
        sprite.Persist(reader);
        GBlitFx fx;
        PersistBlitFx(reader, "mBlitFx", fx, InitDefaultBlitFx());
        GBlend blend;
        PersistBlend(reader, "mBlend", blend, InitDefaultBlend());
        GAutoSprite::PersistCounter(reader);
        reader.EndInstance();
        reader.EndClass();
        volatile std::uint32_t sum = sprite.GetPixel(0, 0) + sprite.HitTest(GPoint(1, 1));
        (void)sum;
    } catch (...) {
        // Persistence failures are thrown as codes; any of them ends the load.
    }
    return 0;
}
