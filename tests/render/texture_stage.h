#pragma once
// A headless stage for textures: the engine object, the display driver object with a 565 screen,
// the texture seam installed, and a search-path file manager over a temporary directory where a
// test writes the files it loads. Everything is put back when it goes.
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/display/render_device.h"
#include "engine/render/render_hooks.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

struct TextureStage {
    TextureStage() {
        GDisplayState& d = GetDisplayState();
        displayMade = plat::DisplayDevice::Create(nullptr, d.mDirectDraw) == plat::DD_OK;
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        Build4444Table(d.m4444Table);
        engine.m_DisplayFlags |= kDisplayScreen565;
        files.AddSearchPathEntry(PathFileMgr::kMainList, dir.Path().c_str(), 0,
                                 PathFileMgr::kUnindexed, false);
        files.RebuildSearchPaths();
        previous = gFileMgr;
        gFileMgr = &files;
        render::RenderHooks() = render::GRenderHooks{};
        render::InstallTextureSeam();
    }
    ~TextureStage() {
        engine.m_Textures.Clear();
        gFileMgr = previous;
        render::RenderHooks() = render::GRenderHooks{};
        SetRenderDevice(nullptr);
        GDisplayState& d = GetDisplayState();
        d.mColorTextureFormat = plat::PixelFormat{};
        d.mGammaControl.reset();
        d.mPrimary.reset();
        d.mDirectDraw.reset();
    }
    TextureStage(const TextureStage&) = delete;
    TextureStage& operator=(const TextureStage&) = delete;

    HeadlessSession session;
    TestEngine engine;
    TempDir dir;
    PathFileMgr files;
    GFileMgr* previous = nullptr;
    bool displayMade = false;
};
