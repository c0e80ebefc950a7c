#pragma once
// A headless engine with its display started, for benchmarks of display code: the engine
// object, a window, a 640 x 480 windowed display with the display code installed, and a
// search-path file manager over a temporary directory for the files a benchmark writes.
#include "engine/core/display_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <memory>

class BenchDisplay {
public:
    BenchDisplay() {
        InstallDisplayServices();
        plat::WindowClass wc;
        wc.name = "BenchDisplayWindow";
        wc.proc = plat::DefWindowProc;
        plat::RegisterClass(wc);
        engine = std::make_unique<TestEngine>();
        engine->m_Window =
            plat::CreateWindowEx(0, "BenchDisplayWindow", "Bench", 0, 0, 0, 640, 480);
        engine->m_DisplayMode.mRendererKind = kRasterDetect;
        engine->m_DisplayMode.mFullScreen = 0;
        engine->InitDisplay();
        engine->m_Ready = true;
        files.AddSearchPathEntry(PathFileMgr::kMainList, dir.Path().c_str(), 0,
                                 PathFileMgr::kUnindexed, false);
        files.RebuildSearchPaths();
        savedFiles = gFileMgr;
        gFileMgr = &files;
    }
    ~BenchDisplay() {
        gFileMgr = savedFiles;
        engine->ShutdownDisplay();
        engine.reset();
        GetDisplayState() = GDisplayState{};
        SetDisplayServices(nullptr);
    }
    BenchDisplay(const BenchDisplay&) = delete;
    BenchDisplay& operator=(const BenchDisplay&) = delete;

    HeadlessSession session;
    std::unique_ptr<TestEngine> engine;
    TempDir dir;
    PathFileMgr files;
    GFileMgr* savedFiles = nullptr;
};
