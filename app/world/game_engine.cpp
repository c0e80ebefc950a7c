#include "app/world/game_engine.h"

#include "app/anim/anim_base.h"
#include "app/screens/insert_disc_screen.h"
#include "app/world/demo_room.h"
#include "engine/core/main_window.h"
#include "engine/core/report_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/core/system_info.h"
#include "engine/core/win_main.h"
#include "engine/display/display_state.h"
#include "engine/render/render_hooks.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/path_file_mgr.h"
#include "engine/storage/registry.h"
#include "engine/storage/static_config.h"
#include "engine/storage/vorn_file_mgr.h"
#include "platform/os/message_queue.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {
// The "-rasterizer" choice of the command line; empty leaves the setting's.
std::string gRasterizerChoice;
// "-frames N": the program closes itself after N frames (benchmarks); 0 runs on.
int gFrameLimit = 0;
// "-still": the camera does not orbit (comparisons of the render paths).
bool gStillCamera = false;
} // namespace

GameEngine::GameEngine() {
    SetReportHost(&mReports);
}

GameEngine::~GameEngine() {
    TearDownFileMgrs();
    if (&GetReportHost() == &mReports)
        SetReportHost(nullptr);
}

ReportMgr* GameEngine::Reports::GetReadyReportMgr() {
    return mGame.mGameReady ? mGame.mReportMgr.get() : nullptr;
}

void GameEngine::LoadDisplaySettings() {
    // The "Rasterizer" setting (the ini file or the settings store), then the command line.
    if (mRegistry)
        m_DisplayMode.mRendererKind = mRegistry->GetDisplayMode().mRendererKind;
    if (!gRasterizerChoice.empty()) {
        static const char* const kKinds[] = {"detect",    "software", "hardware",
                                             "secondary", "rgb",      "reference"};
        for (int kind = 0; kind < 6; ++kind)
            if (EqualNoCase(gRasterizerChoice, kKinds[kind]))
                m_DisplayMode.mRendererKind = kind;
    }
    m_DisplayMode.mWidth = gScreenWidth;
    m_DisplayMode.mHeight = gScreenHeight;
    m_DisplayMode.mFullScreen = gFullScreen ? 1 : 0;
    m_PageFlipping = gFullScreen ? 1 : 0;
}

void GameEngine::OnPreInit() {
    std::string directory = plat::FindWritableDirectory();
    if (directory.empty())
        directory = plat::TempDirectory();
    const std::string errors = directory + "/errors-" + GetMachineNameForLogs() + ".log";
    SetErrorFile(errors.c_str());
    mReportMgr = std::make_unique<ReportMgr>();
    LoadGameFiles();
}

void GameEngine::OnStartup() {
    // Every animation the game loads by name is one of the game's three kinds.
    AnimBase::RegisterCreators(*this);
    if (GDiscMgr* discMgr = GetDiscMgr()) {
        discMgr->SetPrompter(std::make_unique<InsertDiscScreen>());
        discMgr->SetNotifications(GNotification(this, 0), GNotification(this, 1));
    }
    OnRenderStateChanged();
    // Data without the room (a bare CORE archive) shows the start screen instead.
    if (gFileMgr != nullptr && DemoRoom::IsInData()) {
        mRoom = std::make_unique<DemoRoom>(*this);
        mRoom->SetOrbiting(!gStillCamera);
        mRoom->Start(GetGameTime());
    }
}

int GameEngine::GetFrameLimit() {
    return gFrameLimit;
}

void GameEngine::OnRenderStateChanged() {
    render::RenderHooks().device3D = GetDisplayState().mDirect3D;
}

std::string GameEngine::RoomSavePath() {
    std::string directory = plat::FindWritableDirectory();
    if (directory.empty())
        directory = plat::TempDirectory();
    return directory + "/demo-room.sav";
}

void GameEngine::OnKeyDown(plat::WPARAM key, plat::LPARAM) {
    constexpr plat::WPARAM kF5 = 0x74, kF9 = 0x78;
    if (!mRoom || (key != kF5 && key != kF9))
        return;
    std::string error;
    const bool done =
        key == kF5 ? mRoom->Save(RoomSavePath(), error) : mRoom->Load(RoomSavePath(), error);
    if (!done)
        LogError("%s", error.c_str());
}

void GameEngine::OnFinalShutdown() {
    mRoom.reset();
    TearDownFileMgrs();
    mRegistry.reset();
}

void GameEngine::OnInit() {
    plat::PostMessage(m_Window, kStartupMessage, 0, 0);
}

int GameEngine::PreTranslateMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM) {
    using namespace plat;
    if (message == kStartupMessage) {
        mGameReady = true;
        return 1;
    }
    const bool input = (message >= WM_KEYFIRST && message <= 263) ||
                       (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    if (input && (!mGameReady || IsFrozen()))
        return 1;
    if (message == WM_COMMAND && LOWORD(wParam) == kQuitCommand) {
        PostMessage(m_Window, WM_CLOSE, 0, 0);
        return 1;
    }
    if (message == WM_CLOSE && IsIconic(m_Window)) {
        ShowWindow(m_Window, SW_RESTORE);
        PostMessage(m_Window, WM_CLOSE, 0, 0);
        return 1;
    }
    // The quit request of the game: with no confirmation screen yet, closing goes ahead.
    return 0;
}

namespace {

void InstallGameHooks(plat::HINSTANCE, plat::HINSTANCE, const char* commandLine, int) {
    gRasterizerChoice.clear();
    gFrameLimit = 0;
    gStillCamera = false;
    std::istringstream words(commandLine ? commandLine : "");
    std::string word;
    while (words >> word) {
        if (word == "-window")
            gFullScreen = false;
        else if (word == "-fullscreen")
            gFullScreen = true;
        else if (word == "-rasterizer" && words >> word)
            gRasterizerChoice = word;
        else if (word == "-still")
            gStillCamera = true;
        else if (word == "-frames" && words >> word)
            gFrameLimit = std::max(0, std::atoi(word.c_str()));
        else if (word == "-size" && words >> word) {
            int width = 0, height = 0;
            if (std::sscanf(word.c_str(), "%dx%d", &width, &height) == 2 && width >= 320 &&
                height >= 200 && width <= 4096 && height <= 4096) {
                gScreenWidth = width;
                gScreenHeight = height;
            }
        }
    }
}

std::unique_ptr<Ventrix> CreateGameEngine(const char*) {
    return std::make_unique<GameEngine>();
}

} // namespace

void InstallGameServices() {
    InstallDiscService();
    GGameServices services;
    services.installer = InstallGameHooks;
    services.factory = CreateGameEngine;
    services.title = "tq5";
    SetGameServices(services);
}
