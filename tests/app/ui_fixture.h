#pragma once
// The interface on a headless 565 screen for the stock-control tests: the application with its
// interface manager, a file manager over a temporary directory, the fonts of the run with a
// default font made here, sprites made in memory, and the screen's pixels to look at.
#include "app/screens/screen_services.h"
#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "engine/core/region.h"
#include "engine/core/ui_hooks.h"
#include "engine/display/display_state.h"
#include "engine/display/font_mgr.h"
#include "engine/display/surface.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/font_tools/font_layout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Collects the notifications addressed to it.
class NotifyLog : public GNotifyTarget {
public:
    void Notify(int code) override { mCodes.push_back(code); }
    int Count(int code) const {
        int n = 0;
        for (int c : mCodes)
            n += c == code;
        return n;
    }
    std::vector<int> mCodes;
};

class UiTest : public DisplayTest {
protected:
    static constexpr std::uint32_t kMagenta = 0xFF00FF; // the colour key

    void SetUp() override {
        DisplayTest::SetUp();
        Start(kRasterDetect, mWidth, mHeight, false);
        mFiles.AddSearchPathEntry(PathFileMgr::kMainList, mDir.Path().c_str(), 0,
                                  PathFileMgr::kUnindexed, false);
        mFiles.RebuildSearchPaths();
        mSavedFiles = gFileMgr;
        gFileMgr = &mFiles;
        WriteFont(FontMgr::kDefaultFont);
        mFonts = std::make_unique<FontMgr>();
        InstallScreens();
        app = std::make_unique<App>(nullptr, nullptr);
        app->BuildInterface();
        ui = app->mInterfaceMgr;
    }
    void TearDown() override {
        app.reset();
        mFonts.reset();
        gFileMgr = mSavedFiles;
        DisplayTest::TearDown();
    }

    // Glyphs 4 pixels wide (3 of ink and a gap) and 7 high (or as given) for the characters.
    void WriteFont(const std::string& name, const std::string& chars = kChars, int height = 7) {
        fonttools::FontLayout layout;
        layout.name = name;
        layout.cellHeight = height;
        layout.ascent = height - 2;
        for (char c : chars) {
            fonttools::Glyph g;
            g.code = static_cast<unsigned char>(c);
            g.width = 4;
            for (int y = 0; y < layout.cellHeight; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back(x < 3 ? 255 : 0);
            layout.glyphs.push_back(g);
        }
        fonttools::FontFiles files;
        std::string error;
        ASSERT_TRUE(fonttools::BuildFont(layout, files, error)) << error;
        mDir.Write(name + ".fon", files.description);
        mDir.Write(name + ".bmp", files.bitmap);
    }

    // Solid glyphs 4 pixels wide (3 of ink), 7 high, in one colour; the space stays blank.
    void WriteColorFont(const std::string& name, std::uint32_t ink,
                        const std::string& chars = kChars) {
        fonttools::FontLayout layout;
        layout.name = name;
        layout.cellHeight = 7;
        layout.ascent = 5;
        layout.foreground = ink;
        for (char c : chars) {
            fonttools::Glyph g;
            g.code = static_cast<unsigned char>(c);
            g.width = 4;
            for (int y = 0; y < layout.cellHeight; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back(x < 3 && c != ' ' ? 255 : 0);
            layout.glyphs.push_back(g);
        }
        fonttools::FontFiles files;
        std::string error;
        ASSERT_TRUE(fonttools::BuildFont(layout, files, error)) << error;
        mDir.Write(name + ".fon", files.description);
        mDir.Write(name + ".bmp", files.bitmap);
    }

    // A sprite of one colour; the optional rectangle is see-through.
    std::uint32_t MakeSprite(const char* name, int w, int h, std::uint32_t rgb,
                             GRect hole = GRect()) {
        const std::uint32_t s = engine->CreateSprite(name, w, h, kKindScreen);
        engine->LockSprite(s);
        engine->FillSprite(s, rgb, nullptr, 1.0f);
        if (hole.IsValid()) {
            engine->FillSprite(s, kMagenta, &hole, 1.0f);
            engine->SetSpriteTransparent(s, true);
        }
        return s;
    }

    std::uint16_t Pixel(int x, int y) {
        plat::Surface& s = *GetDisplayState().mScreen;
        const plat::SurfaceMemory m = s.Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }
    // Colours are 0x00BBGGRR, as the engine takes them.
    static std::uint16_t To565(std::uint32_t bgr) {
        const std::uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
        return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
    // A screen pixel widened back to 8 bits a channel.
    static std::uint32_t Color(std::uint16_t p) {
        const std::uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
        return (b << 3 | b >> 2) << 16 | (g << 2 | g >> 4) << 8 | (r << 3 | r >> 2);
    }
    void ClearScreen(std::uint32_t rgb = 0) { engine->FillSprite(Screen(), rgb, nullptr, 1.0f); }
    std::uint32_t Screen() { return GetDisplayState().mScreenSprite; }
    // Draws the dirty part of the screen as a frame does.
    void Frame() {
        GRegion dirty = GetGameUIHooks()->TakeDirtyRegion();
        ui->Draw(Screen(), &dirty);
    }
    // Advances the virtual clock and runs one update with the notifications it leads to.
    void Tick(int ms) {
        session.clock().Advance(ms);
        ui->DispatchMessage(CreateTimeMessage(kMsgUpdate, engine->GetGameTime()));
        engine->DeliverNotifications();
    }

    static constexpr const char* kChars =
        "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int mWidth = 640;
    int mHeight = 480;
    TempDir mDir;
    PathFileMgr mFiles;
    GFileMgr* mSavedFiles = nullptr;
    std::unique_ptr<FontMgr> mFonts;
    std::unique_ptr<App> app;
    InterfaceMgr* ui = nullptr;
};
