// The help and controls screens built from hostile layout files: "HelpScreen.txt",
// "Keyboard.txt" and "ConfigScreen.txt" are the input's first three parts (split at NULs);
// every help page is shown and drawn, then every controls row waits for a key and the input's
// tail is pressed, key by key. The screens close, the layer stack keeps its bottom, and a
// capture is held only while a row waits. One application with its interface serves every
// input: each screen reads its layout files as it is made, so both are made again per input and
// deleted after it, as the title screen is.
#include "app/screens/controls_screen.h"
#include "app/screens/help_screen.h"
#include "app/screens/screen_services.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "engine/core/ui_hooks.h"
#include "engine/display/display_state.h"
#include "engine/display/font_mgr.h"
#include "engine/display/surface.h"
#include "engine/storage/file_mgr.h"
#include "fuzz/allocator_options.h"
#include "fuzz/fuzzer_flags.h"
#include "fuzz/held_files.h"
#include "fuzz/kept_app.h"
#include "platform/display/display_device.h"
#include "tests/support/test_engine.h"
#include "tools/boundary_map/boundary_bmp.h"
#include "tools/font_tools/font_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

constexpr GSize kScreen(160, 120);

std::string DefaultBitmap();

// An engine with a default font of 4 x 7 glyphs for the printable ASCII characters, and the
// files the screens read by name held in memory: only the files the fixture put there exist, so
// a name it never put (a frame picture, a page's picture) is missing at once, and shows the
// default picture.
struct World {
    World() {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        engine = new TestEngine;
        // A small screen: each screen pushed saves the borders of the one below at screen size,
        // and each panel's picture is as large as the part of it on the screen; pictures of a
        // quarter of the usual screen still took a third of an input's time to clear and fill.
        gCurrentScreenRect = GRect(0, 0, kScreen.cx, kScreen.cy);
        fonttools::FontLayout layout;
        layout.name = FontMgr::kDefaultFont;
        layout.cellHeight = 7;
        layout.ascent = 5;
        for (int c = 33; c < 127; ++c) {
            fonttools::Glyph g;
            g.code = static_cast<unsigned char>(c);
            g.width = 4;
            for (int y = 0; y < layout.cellHeight; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back(x < 3 ? 255 : 0);
            layout.glyphs.push_back(g);
        }
        fonttools::FontFiles out;
        std::string error;
        Check(fonttools::BuildFont(layout, out, error));
        Write(layout.name + ".fon", out.description);
        Write(layout.name + ".bmp", out.bitmap);
        Write("default.bmp", DefaultBitmap());
        gFileMgr = &files;
        fonts = new FontMgr;
        canvas = engine->CreateSprite("canvas", kScreen.cx, kScreen.cy, kKindScreen);
        InstallScreens();
        app = std::make_unique<App>(nullptr, nullptr);
        app->BuildInterface();
    }
    void Write(const std::string& name, std::string_view bytes) { files.Put(name, bytes); }
    TestEngine* engine = nullptr;
    fuzz_support::HeldFiles files;
    FontMgr* fonts = nullptr;
    std::uint32_t canvas = 0;
    // Last: it goes before the engine and the files it uses.
    std::unique_ptr<App> app;
};

// The picture the sprite table shows in place of a missing one, as the game's files hold it: a
// help entry whose picture the files lack keeps its entry and shows this one.
std::string DefaultBitmap() {
    return WriteBmp24(std::vector<std::uint32_t>(4, 0x808080), 2, 2);
}

std::string_view NextPart(std::string_view& rest) {
    const std::size_t split = rest.find('\0');
    const std::string_view part = rest.substr(0, split);
    rest = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    return part;
}

} // namespace

// Fresh blocks are not filled with a marker byte, and freed ones wait in an 8 MB quarantine: an
// input frees a few hundred kilobytes, so that still holds what some thirty inputs freed, and a
// use after free is caught as before, while the blocks it hands out again stay in the caches.
// The fill and the deeper quarantine were a quarter of an input's time.
extern "C" const char* __asan_default_options() {
    return TQ5_FUZZ_ALLOCATOR_OPTIONS ":max_malloc_fill_size=0:quarantine_size_mb=8";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384)
        return 0;
    static World world;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    world.Write("HelpScreen.txt", NextPart(rest));
    world.Write("Keyboard.txt", NextPart(rest));
    world.Write("ConfigScreen.txt", NextPart(rest));
    const std::string_view keys = rest.substr(0, 256);

    InterfaceMgr& ui = *world.app->mInterfaceMgr;
    LayerMgr& layers = *world.app->mLayerMgr;
    layers.OpenLayer(kLayerGameHelp, 1);
    if (auto* help = dynamic_cast<GameHelpLayer*>(layers.GetLayer(kLayerGameHelp, false))) {
        for (int page = 0; page < help->GetNumPages(); ++page) {
            help->ShowPage(page);
            help->Draw(world.canvas, nullptr);
        }
        for (unsigned char key : keys.substr(0, 16))
            ui.OnKeyDown(key, 0);
    }
    layers.CloseLayer(kLayerGameHelp);

    layers.OpenLayer(kLayerConfigControls, 1);
    if (auto* controls =
            dynamic_cast<ConfigControlsLayer*>(layers.GetLayer(kLayerConfigControls, false))) {
        const int rows = static_cast<int>(controls->mButtons.size());
        Check(controls->mButtonText.size() == controls->mButtons.size());
        Check(controls->mUIKeyMap.size() == controls->mButtons.size());
        for (int row = 0; row < rows && row < 64; ++row) {
            controls->SelectKey(row);
            for (unsigned char key : keys) {
                ui.OnKeyDown(key, 0);
                if (controls->mSelected < 0)
                    break;
            }
            controls->Draw(world.canvas, nullptr);
            Check(controls->mSelected < 0 || ui.GetMouseCapture() == controls);
        }
    }
    layers.CloseLayer(kLayerConfigControls);
    Check(!ui.GetLayerStack().empty() &&
          ui.GetLayerStack().front().mLayer == ui.GetPrivateBottomLayer());
    // Whatever a key opened above the bottom closes: the next input starts from the bottom alone.
    for (std::size_t n = ui.GetLayerStack().size(); n > 1; --n)
        ui.Pop(false);
    Check(ui.GetLayerStack().size() == 1);
    // The closed screens go, so that the next input's screens read their own files.
    fuzz_support::DiscardLayer(layers, ui, kLayerGameHelp);
    fuzz_support::DiscardLayer(layers, ui, kLayerConfigControls);
    return 0;
}
