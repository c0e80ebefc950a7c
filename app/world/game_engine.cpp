/*
 * Runs the game's life from command line to shutdown. InstallGameServices hands the engine a
 * command-line parser and a factory; the parser leaves its choices in globals, which GameEngine's
 * methods read later. OnPreInit sets up the error log, the vocabulary and the game files,
 * OnStartup builds the room, the App and the scripts on top of them, and OnFinalShutdown takes
 * down the App, the room and the files. mGameReady, set by a start message the engine posts to
 * itself, opens the way for input and reports.
 */
#include "app/world/game_engine.h"

#include "app/actions/game_vocabulary.h"
#include "app/anim/anim_base.h"
#include "app/screens/insert_disc_screen.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/app.h"
#include "app/world/demo_room.h"
#include "app/world/game_enums.h"
#include "app/world/game_seams.h"
#include "app/world/screen_constants.h"
#include "engine/core/main_window.h"
#include "engine/core/report_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/core/system_info.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/win_main.h"
#include "engine/display/display_state.h"
#include "engine/render/render_hooks.h"
#include "engine/savegame/save_game.h"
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
// "-vexil TEXT": script text run at start-up; a quoted text may hold spaces.
std::string gStartupVexil;

// Takes "-vexil" and its text out of the command line.
std::string TakeVexilOption(std::string& line) {
    // Only the first -vexil is looked at, and only if it starts a word; otherwise the line stays
    // as it was. From -window -vexil "a b" -still this returns the text a b and leaves -window and
    // -still behind.
    const std::size_t at = line.find("-vexil");
    if (at == std::string::npos || (at > 0 && line[at - 1] != ' '))
        return {};
    std::size_t start = line.find_first_not_of(' ', at + 6);
    std::size_t end = start;
    std::string text;
    if (start != std::string::npos && line[start] == '"') {
        end = line.find('"', start + 1);
        text = line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        end = end == std::string::npos ? line.size() : end + 1;
    } else if (start != std::string::npos) {
        end = std::min(line.find(' ', start), line.size());
        text = line.substr(start, end - start);
    } else {
        end = line.size();
    }
    line.erase(at, end - at);
    return text;
}
} // namespace

GameEngine::GameEngine() {
    SetReportHost(&mReports);
}

// The App goes first because it was given bare pointers to the report manager and the static
// configuration.
GameEngine::~GameEngine() {
    mApp.reset();
    TearDownFileMgrs();
    // Withdrawn only if it is still ours, so that a host installed since is left in place.
    if (&GetReportHost() == &mReports) {
        SetReportHost(nullptr);
        DropEarlyReports();
    }
}

// Null until the start message has set mGameReady, although the streams exist since OnPreInit;
// reports made before that are kept and delivered later.
ReportMgr* GameEngine::Reports::GetReadyReportMgr() {
    return mGame.mGameReady ? mGame.mReportMgr.get() : nullptr;
}

bool GameEngine::Reports::KeepsEarlyReports() {
    return !mGame.mGameReady;
}

void GameEngine::LoadDisplaySettings() {
    // The "Rasterizer" setting (the ini file or the settings store), then the command line.
    if (mRegistry)
        m_DisplayMode.mRendererKind = mRegistry->GetDisplayMode().mRendererKind;
    if (!gRasterizerChoice.empty()) {
        // The position in this table is the renderer kind, so the order matters: "-rasterizer RGB"
        // gives 4. A name not listed leaves the kind as it was.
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
    InstallGameVocabulary();
    InstallGameEnumerations();
    LoadGameFiles();
}

void GameEngine::OnStartup() {
    ResetScreenGeometry(m_DisplayMode.mWidth, m_DisplayMode.mHeight);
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
    // The interface: the game view over the bottom layer, drawing the room (or the start
    // screen without one).
    gCurrentScreenRect = GetScreenRect();
    mApp = std::make_unique<App>(mReportMgr.get(), mStaticConfig.get());
    mApp->mLayerMgr->OpenLayer(kLayerScene, 2);
    if (mRoom)
        mRoom->StartAmbience();
    // Last, so that the text given with -vexil runs with the App, the scene layer and any room
    // already in place.
    StartScripts();
}

int GameEngine::GetFrameLimit() {
    return gFrameLimit;
}

const std::string& GameEngine::GetStartupVexil() {
    return gStartupVexil;
}

void GameEngine::OnRenderStateChanged() {
    render::RenderHooks().device3D = GetDisplayState().mDirect3D;
}

// Quick save and quick load both take their path from here, so each save reuses the one name and
// the load looks for it in the same place.
std::string GameEngine::QuickSavePath() const {
    std::string directory = mRegistry ? mRegistry->GetSaveGameDirectory() : std::string();
    if (directory.empty())
        directory = plat::FindWritableDirectory() + "/";
    return BuildSavePath("quicksave", directory);
}

bool GameEngine::QuickSave() {
    GameSaveHost host(*this);
    return SaveGame(host, mSaveJournal, QuickSavePath(), "Quick save", true, 0);
}

bool GameEngine::QuickLoad() {
    GameSaveHost host(*this);
    return LoadGame(host, mSaveJournal, QuickSavePath());
}

void GameEngine::OnGameLoaded() {
    if (mRoom)
        mRoom->OnGameLoaded();
}

void GameEngine::OnKeyDown(plat::WPARAM key, plat::LPARAM) {
    constexpr plat::WPARAM kF5 = 0x74, kF9 = 0x78;
    // Noted first, so that the flags handed to the interface already include a modifier pressed
    // just now.
    NoteKey(static_cast<int>(key), true);
    if (mApp)
        mApp->mInterfaceMgr->OnKeyDown(static_cast<int>(key), mInputFlags);
    if (!mRoom || (key != kF5 && key != kF9))
        return;
    if (key == kF5)
        QuickSave();
    else
        QuickLoad();
}

void GameEngine::OnFinalShutdown() {
    mApp.reset();
    mRoom.reset();
    TearDownFileMgrs();
    mRegistry.reset();
}

void GameEngine::OnInit() {
    // Posted rather than acted on here, so the game becomes ready only when the message loop gets
    // to it.
    plat::PostMessage(m_Window, kStartupMessage, 0, 0);
}

int GameEngine::PreTranslateMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM) {
    using namespace plat;
    if (message == kStartupMessage) {
        // The flag has to be set first: until then GetReadyReportMgr gives null and the early
        // reports would have nowhere to go.
        mGameReady = true;
        DeliverEarlyReports();
        return 1;
    }
    const bool input = (message >= WM_KEYFIRST && message <= 263) ||
                       (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    if (input && (!mGameReady || IsFrozen()))
        return 1;
    if (message == WM_COMMAND && LOWORD(wParam) == kQuitCommand) {
        // Quitting goes through the queue as WM_CLOSE, so it comes back here and a minimised
        // window is treated as for any other close.
        PostMessage(m_Window, WM_CLOSE, 0, 0);
        return 1;
    }
    // A minimised window is restored before it closes. The close posted again then finds the
    // window no longer iconic and passes through.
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
    std::string line = commandLine ? commandLine : "";
    // Taken out before the line is split, so that words within the script text, such as -still,
    // are not read as options.
    gStartupVexil = TakeVexilOption(line);
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        // An option with a value consumes the next word whatever it is, so "-rasterizer -still"
        // leaves the camera orbiting. Unknown words are skipped, and a negative -frames becomes 0,
        // which means no limit.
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
            // Both numbers have to parse and lie within 320x200 to 4096x4096, or the size stays:
            // 800x600 is taken, 800x100 is not.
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
