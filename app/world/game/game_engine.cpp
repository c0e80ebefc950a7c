#include "app/world/game/game_engine.h"

#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actors/eye_sprite_hooks.h"
#include "app/actors/time_blocks.h"
#include "app/anim/anim_base.h"
#include "app/anim/animator.h"
#include "app/anim/game_model.h"
#include "app/anim/screen_constants.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_enums.h"
#include "app/world/base/game_host.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/base/game_texts.h"
#include "app/world/base/save_screen_hooks.h"
#include "app/world/camera/camera.h"
#include "app/world/demo/camera_demo.h"
#include "app/world/demo/demo_room.h"
#include "app/world/game/app.h"
#include "app/world/game/crash_journal.h"
#include "app/world/game/error_logs.h"
#include "app/world/game/game_engine_host.h"
#include "app/world/game/game_options.h"
#include "app/world/game/game_seams.h"
#include "app/world/game/game_state.h"
#include "app/world/game/installed_saves.h"
#include "app/world/game/ui_translator.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/debug_category.h"
#include "engine/core/main_window.h"
#include "engine/core/random.h"
#include "engine/core/report_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/core/string_utils.h"
#include "engine/core/system_info.h"
#include "engine/core/text_parsers.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "engine/core/win_main.h"
#include "engine/display/blit_processors.h"
#include "engine/display/display_state.h"
#include "engine/display/filter_settings.h"
#include "engine/render/anim_ops.h"
#include "engine/render/render_hooks.h"
#include "engine/render/render_settings.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/file_system.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/path_file_mgr.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/registry.h"
#include "engine/storage/static_config.h"
#include "engine/storage/version_info.h"
#include "engine/storage/vorn_file_mgr.h"
#include "platform/audio/audio_device.h"
#include "platform/os/disk_space.h"
#include "platform/os/message_queue.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"
#include <ctime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {
// The project's options and the "-vexil" text, read by the hook installer before the engine
// object exists.
ProjectOptions gProjectOptions;
std::string gStartupVexil;
// Whether the command line's rasterizer still counts: until the player chooses a driver or a
// size in the game.
bool gCommandLineRasterizer = true;
// Whether this run's command line (or the project's options) named the screen size: it then
// outranks the size the player chose in the graphics options, for this run only, until the
// player chooses another in the game.
bool gSizeGiven = false;

GRuntimeClass* const kGameEngineBases[] = {&Ventrix::sRuntimeClass};

// Error logs of earlier runs kept at a start, beside the new run's own: ten at most.
constexpr std::size_t kEarlierErrorLogsKept = 9;
// The level of detail runs from 1 to 4 on a logarithmic scale of percents.
const float kLodRange = static_cast<float>(std::log(4.0) - std::log(1.0));
} // namespace

// The engine object exists in every run: a save finds it, never makes it.
GRuntimeClass GameEngine::sRuntimeClass("GameEngine", 4, sizeof(GameEngine), 85, nullptr,
                                        &GameEngine::PersistMembers, nullptr, 1, kGameEngineBases);

GameEngine::GameEngine() {
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
    SetReportHost(&mReports);
    InstallGameHost(&GetGameEngineHost());
}

GameEngine::~GameEngine() {
    mDemoCamera.reset();
    mApp.reset();
    App::ClearPhaseHooks();
    sRuntimeClass.RemoveInstance(this);
    TearDownFileMgrs();
    if (&GetReportHost() == &mReports) {
        SetReportHost(nullptr);
        DropEarlyReports();
    }
    if (!mErrorLog.empty())
        RemoveErrorLogIfEmpty(mErrorLog);
}

ReportMgr* GameEngine::Reports::GetReadyReportMgr() {
    return mGame.mReportsReady ? mGame.mReportMgr.get() : nullptr;
}

bool GameEngine::Reports::KeepsEarlyReports() {
    return !mGame.mReportsReady;
}

void GameEngine::Reports::GetHeaderData(ReportHeaderData& out) {
    ReportHost::GetHeaderData(out);
    const App* app = mGame.mApp.get();
    if (app == nullptr || app->mStageMgr == nullptr)
        return;
    out.hasStage = true;
    out.timeBlock = GetTimeBlockCode(app->mStageMgr->GetTimeBlock());
    out.location = GetLocationCode(app->mStageMgr->GetLocation());
}

std::string GameEngine::Reports::GetBuildText() {
    const VersionInfo version;
    return version.IsValid() ? version.GetBuildText() : std::string();
}

void GameEngine::LoadDisplaySettings() {
    // The settings' display mode and window place ("Rasterizer", "Screen Width", "Full Screen",
    // "Monitor", "Start X", "Start Y"), then what the command line changes, for this run only.
    // Once the player has chosen a driver or a size in the game, that choice outranks the
    // command line's size and rasterizer.
    GDisplayMode settings = m_DisplayMode;
    settings.mWidth = gScreenWidth;
    settings.mHeight = gScreenHeight;
    settings.mFullScreen = gFullScreen ? 1 : 0;
    int windowX = gWindowX, windowY = gWindowY;
    if (mRegistry) {
        settings = mRegistry->GetDisplayMode();
        windowX = ParseWindowPosition(mRegistry->GetStartX().c_str());
        windowY = ParseWindowPosition(mRegistry->GetStartY().c_str());
    }
    const DisplayOptions display = ParseDisplayOptions(SplitCommandLine(m_CommandLine), settings);
    m_DisplayMode = display.mode;
    if (!gSizeGiven) {
        m_DisplayMode.mWidth = settings.mWidth;
        m_DisplayMode.mHeight = settings.mHeight;
    }
    if (!gCommandLineRasterizer) {
        m_DisplayMode.mRendererKind = settings.mRendererKind;
        m_DisplayMode.mRasterizerGuid = settings.mRasterizerGuid;
    }
    if (const int kind = RasterizerKindOf(gProjectOptions.rasterizer); kind >= 0)
        m_DisplayMode.mRendererKind = kind;
    if (gSizeGiven && gProjectOptions.sizeGiven) {
        m_DisplayMode.mWidth = gProjectOptions.size.cx;
        m_DisplayMode.mHeight = gProjectOptions.size.cy;
    }
    gWindowX = display.startXGiven ? display.startX : windowX;
    gWindowY = display.startYGiven ? display.startY : windowY;
    gScreenWidth = m_DisplayMode.mWidth;
    gScreenHeight = m_DisplayMode.mHeight;
    gFullScreen = m_DisplayMode.mFullScreen != 0;
    m_PageFlipping = gFullScreen ? 1 : 0;
}

void GameEngine::OnPreInit() {
    const std::string directory = RunLogDirectory();
    // The error file of each run carries the run's start time, and is the run's own even when
    // another run started in the same second.
    RemoveOldErrorLogs(directory, kEarlierErrorLogsKept);
    mErrorLog = CreateErrorLog(directory, std::time(nullptr));
    SetErrorFile(mErrorLog.c_str());
    SetLogFile((directory + "/tq5.log").c_str());
    mReportMgr = std::make_unique<ReportMgr>();
    InstallGameVocabulary();
    InstallGameEnumerations();
    App::AddPhaseHook(kPhaseGameStarted, CreateEyeSpriteTable, false);
    App::AddPhaseHook(kPhaseTeardown, DestroyEyeSpriteTable, false);
    const GameOptions options = ParseGameOptions(SplitCommandLine(m_CommandLine));
    mStartupFlags = options.startupFlags;
    // With sound switched off for the run no sound device is opened: the sound manager made
    // next gets a silent output, whose silence turns the captions on.
    if ((mStartupFlags & kDisableGlobal) != 0)
        plat::audio::SetOutputKind(plat::audio::OutputKind::Silent);
    mStartupVexil = options.startupVexil;
    mRestoreFile = options.restoreFile;
    LoadGameFiles();
    // The settings' "Debug" section switches the engine's diagnostics; the command line adds
    // to what it says.
    m_DebugCategories = mRegistry->GetDebugFlags(m_DebugCategories);
    if (options.resourceTracking)
        m_DebugCategories |= DebugCategoryBit(kDebugTrackResources);
    ApplyInstalledSaveDirectory(*mRegistry);
    mLanguageId = LanguageIdOf(mLanguage);
    mMouseSmoothingAllowed = mRegistry->GetSmoothMouse();
    if (!options.customPaths.empty()) {
        ReportInvalidPaths(AddSearchPath(options.customPaths.c_str(), true));
    }
    CheckFreeSpace();
}

void GameEngine::CheckFreeSpace() {
    constexpr std::uint64_t kMegabyte = 1048576;
    constexpr int kMemoryNeeded = 150;
    constexpr int kSaveSpaceNeeded = 10;
    std::uint64_t bytes = 0;
    if (plat::GetFreeMemoryBytes(bytes) && bytes < kMemoryNeeded * kMegabyte)
        Error("Not enough free space available in the swap file. At least %d MB of free space "
              "must be available.\nSee the README.TXT file for more information.",
              kMemoryNeeded);
    // The folder as the player's system writes it, without the separator the setting ends in.
    std::string saves =
        plat::NativePath(mRegistry ? mRegistry->GetSaveGameDirectory() : std::string());
    while (saves.size() > 1 && saves.back() == '/')
        saves.pop_back();
    // Below 10.0 MB in tenths, as the player would read the figure.
    if (plat::GetDiskFreeBytes(saves, bytes) &&
        bytes * 10 / kMegabyte < std::uint64_t(kSaveSpaceNeeded) * 10)
        Error("The save game directory %s, is nearly full. Tobiah Brannoc 3 needs at least %d "
              "MB of space to safely save the game. Please free up more space, before running "
              "the game.\nSee the README.TXT file for more information.",
              saves.c_str(), kSaveSpaceNeeded);
}

void GameEngine::OnStartup() {
    ResetScreenGeometry(m_DisplayMode.mWidth, m_DisplayMode.mHeight);
    // Every error log names the build that wrote it.
    if (const VersionInfo version; version.IsValid())
        LogError("Build info: %s", version.GetBuildText().c_str());
    // Every animation the game loads by name is one of the game's three kinds, every model a
    // GameModel.
    AnimBase::RegisterCreators(*this);
    GameModel::RegisterCreator(*this);
    if (GDiscMgr* discMgr = GetDiscMgr()) {
        if (std::unique_ptr<GDiscPrompter> prompter = GetSaveScreenHooks().MakeDiscPrompter())
            discMgr->SetPrompter(std::move(prompter));
        discMgr->SetNotifications(GNotification(this, 0), GNotification(this, 1));
    }
    WriteBackDisplayFallbacks();
    std::srand(static_cast<unsigned>(GetGameTime()));
    // The game's own draws (walker pauses, face timers, footsteps, the scripts' random
    // functions) start from the same seed in every run, so a journal replays alike wherever
    // the program starts: in a fresh process, or in one that has drawn from it before.
    GRandom::Global().Seed(GRandom::kStartSeed);
    ApplySettings();
    OnRenderStateChanged();
    // Before the room, whose own lamp then casts the shadows.
    LoadShadowTexture();
    m_ShadowLightPos = GVector3(10.0f, 20.0f, 10.0f);
    // Data without the room (a bare CORE archive) shows the start screen instead.
    if (gFileMgr != nullptr && DemoRoom::IsInData()) {
        mRoom = std::make_unique<DemoRoom>(*this);
        mRoom->SetOrbiting(!gProjectOptions.stillCamera);
        mRoom->Start(GetGameTime(), gProjectOptions.demoRoom);
    }
    MakeApp();
    ApplySceneTuning();
    if (mRegistry)
        SetIncrementalRendering(mRegistry->GetIncrementalRendering(
                                    render::GetRenderSettings().GetDefaultIncRendering()),
                                false);
}

void GameEngine::WriteBackDisplayFallbacks() {
    // The display the set-up had to change from the one asked for is the one the next start
    // asks for: a rasterizer it could not have goes back to the defaults (the size kept), a
    // size it could not show to the game's own.
    const unsigned fallbacks = GetDisplayState().mFallbackFlags;
    if (fallbacks == 0 || !mRegistry)
        return;
    const GDisplayMode defaults;
    GDisplayMode mode = m_DisplayMode;
    if (fallbacks & kFallbackRasterizer) {
        const int width = mode.mWidth, height = mode.mHeight;
        mode = defaults;
        mode.mWidth = width;
        mode.mHeight = height;
    }
    if (fallbacks & kFallbackResolution) {
        mode.mWidth = defaults.mWidth;
        mode.mHeight = defaults.mHeight;
    }
    mRegistry->SetDisplayMode(mode);
}

void GameEngine::ApplySceneTuning() {
    if (!mStaticConfig)
        return;
    mStaticConfig->SetSection("Scene");
    render::GetRenderSettings().m_Light2xMax =
        mStaticConfig->GetFloat("Max Model 2x Lighting", 0.8f);
    // The blend work tiles keep their own size unless the tuning file names another.
    const GSize tile = mStaticConfig->GetSize("Tile Shader Size", GSize(0, 0));
    const GSize current = GBlitWorkCache::GetTileSize();
    if (tile.cx > 0 && tile.cy > 0 && (tile.cx != current.cx || tile.cy != current.cy))
        GBlitWorkCache::SetTileSize(tile);
}

void GameEngine::LoadShadowTexture() {
    ReleaseShadowTexture();
    // Without its file the models cast no shadow (the engine's "default.bmp" for a missing file
    // would be drawn instead).
    if (gFileMgr == nullptr ||
        (!gFileMgr->Exists("shadow.bmp") && !gFileMgr->Exists("shadow.mul"))) {
        SetShadowType(kShadowNone, 0);
        return;
    }
    mShadowTexture = render::LoadTexture("shadow");
    render::LockTexture(mShadowTexture);
    SetShadowType(kShadowBlobby, mShadowTexture);
}

void GameEngine::ReleaseShadowTexture() {
    render::UnlockTexture(mShadowTexture);
    mShadowTexture = 0;
}

void GameEngine::MakeApp() {
    gCurrentScreenRect = GetScreenRect();
    mApp = std::make_unique<App>(mReportMgr.get(), mStaticConfig.get());
    mApp->BuildInterface();
}

void GameEngine::ApplySettingsGamma() {
    constexpr int kDetectRasterizer = 0;
    render::GRenderSettings& settings = render::GetRenderSettings();
    Registry* registry = GetRegistry();
    if (registry == nullptr ||
        (m_DisplayMode.mRendererKind == kDetectRasterizer && !settings.IsGammaAdjustable()))
        return;
    settings.SetGamma(registry->GetGamma(settings.GetDefaultGamma()), true);
}

void GameEngine::ApplySettings() {
    if (!mRegistry)
        return;
    const Registry& settings = *mRegistry;
    // The sound categories: each starts enabled at full volume, then takes the settings' volume.
    const struct {
        int category;
        Registry::SoundChannel channel;
        int off;
    } kCategories[] = {{kSoundSystemBit, Registry::kSoundAll, kDisableGlobal},
                       {kSoundSFX, Registry::kSoundSFX, kDisableSFX},
                       {kSoundAmbient, Registry::kSoundAmbient, kDisableAmbient},
                       {kSoundDialogue, Registry::kSoundDialogue, kDisableDialogue},
                       {kSoundMusic, Registry::kSoundMusic, kDisableSoundTrack}};
    GSoundMgr* sound = m_SoundMgr.get();
    if (sound != nullptr)
        for (const auto& c : kCategories)
            if (c.category != kSoundSystemBit) {
                sound->SetTypeEnabled(c.category, true);
                sound->SetTypeVolume(c.category, 100.0f);
            }
    const int fps = std::clamp(settings.GetAnimationFPS(), 1, 1000);
    m_FrameRate = 1000 / fps;
    ApplyMipMapping(settings.GetMipMapping());
    if (sound != nullptr)
        for (const auto& c : kCategories) {
            const auto volume = static_cast<float>(settings.GetVolume(c.channel));
            if (c.category == kSoundSystemBit)
                sound->SetMasterVolume(volume);
            else
                sound->SetTypeVolume(c.category, volume);
        }
    // The renderer's settings, as the graphics bars show them.
    render::GRenderSettings& render = render::GetRenderSettings();
    render.SetSurfaceQuality(settings.GetSurfaceQuality());
    render.SetSceneShadeMode(settings.GetSceneShadeMode());
    render.SetModelShadeMode(settings.GetModelShadeMode());
    render.m_LodFactor = LodFromPercent(settings.GetLod());
    ApplyTrilinearFiltering(
        settings.GetTrilinearFiltering((render.m_FilterFlags & render::kFilterTrilinear) != 0));
    if (const int anisotropy = settings.GetMaxAnisotropyLevel(); anisotropy >= 0) {
        if (FilterSettings().setAnisotropy != nullptr)
            FilterSettings().setAnisotropy(anisotropy);
        render.m_MaxAnisotropy = anisotropy;
    }
    // Kilobytes of memory; the surface share by the rasterizer in use, the one the display
    // started with (a detected 3D device as much as a named one), not the one asked for. A total
    // of nothing (or less) is the smallest budget, as any total below it is.
    const std::int64_t memory = std::int64_t(settings.GetMaxMemoryUsage()) * 1024;
    const bool hardware = !m_SoftwareRenderer;
    const int surfaces =
        hardware ? settings.GetMaxHWSurfaceMemoryUsage() : settings.GetMaxSWSurfaceMemoryUsage();
    SetMemoryBudget(memory, surfaces, hardware ? 0 : settings.GetMaxSWCacheMemoryUsage());
    // Animations made from now on, and those already loaded.
    Generics::SetInterpolation(settings.GetInterpolation());
    // The enables: the settings, less what the command line switched off.
    GameSoundCategories sounds;
    for (const auto& c : kCategories)
        sounds.EnableSoundCategories(c.category, settings.GetSoundEnabled(c.channel) &&
                                                     (mStartupFlags & c.off) == 0);
}

float LodFromPercent(int percent) {
    return std::exp(static_cast<float>(percent) * 0.01f * kLodRange);
}

int PercentFromLod(float lod) {
    if (!(lod >= 1.0f))
        return 0;
    const double percent = (std::log(static_cast<double>(lod)) - std::log(1.0)) / kLodRange * 100;
    return percent >= 100 ? 100 : static_cast<int>(percent);
}

void ApplyMipMapping(bool on) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    if (on)
        engine->m_DebugCategories &= ~DebugCategoryBit(kDebugNoMipMap);
    else
        engine->m_DebugCategories |= DebugCategoryBit(kDebugNoMipMap);
}

void ApplyTrilinearFiltering(bool on) {
    if (FilterSettings().setTrilinear != nullptr)
        FilterSettings().setTrilinear(on);
    render::GRenderSettings& settings = render::GetRenderSettings();
    settings.m_FilterFlags = on ? settings.m_FilterFlags | render::kFilterTrilinear
                                : settings.m_FilterFlags & ~render::kFilterTrilinear;
}

int GameEngine::GetFrameLimit() {
    return gProjectOptions.frameLimit;
}

const std::string& GameEngine::GetStartupVexil() {
    return gStartupVexil;
}

void GameEngine::OnRenderStateChanged() {
    render::RenderHooks().device3D = GetDisplayState().mDirect3D;
    // A background kept for incremental drawing was drawn under the old state: the scene draws
    // it again. A change the game makes only for a moment (a pick, a floor probe) leaves it.
    if (!mIgnoreSceneChanged && Scene::mpCurrentScene != nullptr)
        Scene::mpCurrentScene->InvalidateHotSpots();
}

void GameEngine::SetIncrementalRendering(bool on, bool save) {
    mIncrementalRendering = on;
    if (Scene::mpCurrentScene != nullptr)
        Scene::mpCurrentScene->SetIncrementalRendering(on);
    if (save && mRegistry)
        mRegistry->SetIncrementalRendering(on);
}

bool GameEngine::SetIgnoreSceneChanged(bool on) {
    const bool previous = mIgnoreSceneChanged;
    mIgnoreSceneChanged = on;
    return previous;
}

std::string GameEngine::SaveDirectory() const {
    std::string directory = mRegistry ? mRegistry->GetSaveGameDirectory() : std::string();
    if (directory.empty())
        directory = plat::FindWritableDirectory() + "/";
    return directory;
}

std::string GameEngine::QuickSavePath() const {
    return BuildSavePath("quicksave", SaveDirectory());
}

bool GameEngine::QuickSave() {
    return SaveGame(QuickSavePath(), "Quick save", true, 0);
}

bool GameEngine::QuickLoad() {
    return LoadGame(QuickSavePath());
}

bool GameEngine::SaveGame(const std::string& file, const std::string& description, bool binary,
                          int thumbnail) {
    GameSaveHost host(*this);
    const bool saved = ::SaveGame(host, mSaveJournal, file, description, binary, thumbnail);
    NoteSaveJournals(mSaveJournal, mLoadJournal);
    return saved;
}

bool GameEngine::LoadGame(const std::string& file) {
    GameSaveHost host(*this);
    struct Note {
        GameEngine& game;
        ~Note() {
            NoteSaveJournals(game.mSaveJournal, game.mLoadJournal);
            if (game.mApp && game.mApp->mCamera)
                game.mApp->mCamera->EndLoad();
        }
    } note{*this};
    return ::LoadGame(host, mLoadJournal, file);
}

void GameEngine::LoadGameDeferred(const std::string& file) {
    // One request at a time: a second one before the first ran replaces its name.
    mDeferredLoad = file.substr(0, kMaxPath - 1);
    plat::PostMessage(m_Window, kLoadMessage, 0, 0);
}

void GameEngine::RequestRestart() {
    plat::PostMessage(m_Window, kRestartMessage, 0, 0);
}

void GameEngine::RequestStartupMessage() {
    plat::PostMessage(m_Window, kStartupMessage, 0, 0);
}

void GameEngine::KeepGivenUpLoad(std::unique_ptr<GPersistLoader> loader) {
    mGivenUpLoads.push_back(std::move(loader));
}

void GameEngine::ReleaseGivenUpLoads(bool all) {
    // The last given up first: a later load may have taken over what an earlier one left.
    for (auto it = mGivenUpLoads.rbegin(); it != mGivenUpLoads.rend(); ++it) {
        if (all)
            (*it)->ReleaseAllMade();
        else
            (*it)->ReleaseMade();
    }
    mGivenUpLoads.clear();
}

void GameEngine::OnGameLoaded() {
    if (mApp && mApp->mAnimator)
        mApp->mAnimator->OnGameLoaded();
    if (mRoom)
        mRoom->OnGameLoaded();
    if (mApp && mApp->mStageMgr)
        mApp->mStageMgr->OnGameLoaded();
    for (const int type : {kLayerInset, kLayerScene})
        GetGameScreenHooks().OnGameLoaded(type);
    // The key table is no part of a save: the player's bindings as the settings hold them now.
    if (mApp && mApp->mInterfaceMgr)
        if (UITranslator* keys = mApp->mInterfaceMgr->GetUITranslator())
            keys->LoadKeys();
    // The camera's view is not saved: it reads the loaded one back from the engine camera.
    if (mApp && mApp->mCamera)
        mApp->mCamera->Refresh();
}

void GameEngine::ResumeAfterLoad(const GameInputState& before) {
    RestoreInputState(before);
    // The loaded interface knows the pointer where the save left it: what lies under it now
    // shows so at once, not at the next move.
    ReportPointerPosition();
    // Background functions that were running start again from their top.
    if (mApp && mApp->mVexilEngine)
        mApp->mVexilEngine->RestartBackgroundScripts();
}

bool GameEngine::CanQuickSaveOrLoad(bool save) const {
    if (!mApp || !mApp->mLayerMgr || !mApp->mStageMgr || !HasStage())
        return mRoom && gProjectOptions.demoRoom;
    // A started game: the same rule as the game's own save screen over the layer on top; a
    // load may interrupt what is going on (an open verb or topic chooser too: every load puts
    // it away first), a save only a game at rest.
    if (!save)
        return GetSaveScreenHooks().CanLoadGame(mApp->mLayerMgr->GetCurrentLayerType());
    return CanSaveAtTop();
}

bool GameEngine::CanSaveAtTop() const {
    if (!mApp || !mApp->mLayerMgr)
        return false;
    const bool atRest = mApp->mGameState != nullptr && mApp->mGameState->IsIdle();
    const int location = mApp->mStageMgr != nullptr ? mApp->mStageMgr->GetLocation() : 0;
    return GetSaveScreenHooks().CanSaveGame(mApp->mLayerMgr->GetCurrentLayerType(), atRest,
                                            location);
}

void GameEngine::OnKeyDown(plat::WPARAM key, plat::LPARAM) {
    NoteKey(static_cast<int>(key), true);
    if (mApp)
        mApp->mInterfaceMgr->OnKeyDown(static_cast<int>(key), mInput.flags);
    // The quick keys are the ones the controls screen binds and the help screen names (F5 and
    // F6 until the player changes them); the interface swallows them and does the work here.
    const UITranslator* keys =
        mApp && mApp->mInterfaceMgr ? mApp->mInterfaceMgr->GetUITranslator() : nullptr;
    const auto bound = [keys](int action) {
        return static_cast<plat::WPARAM>(keys ? keys->GetKey(action)
                                              : Registry::GetDefaultKeyBinding(action));
    };
    const bool save = key == bound(UIKeyType_QuickSave);
    if ((!save && key != bound(UIKeyType_QuickLoad)) || !CanQuickSaveOrLoad(save))
        return;
    if (save)
        QuickSave();
    else
        QuickLoad();
}

void GameEngine::OnShutdown() {
    mReady = false;
    ReleaseShadowTexture();
    render::StopAllAnimations(*this, ~0, false);
    // The last picture goes at once: the game is taken down behind a black screen, unless a
    // fatal error's box is showing.
    if (!m_InFatalError && GetDisplayState().mScreenSprite != 0) {
        FillScreenRects(0, nullptr, 0);
        ClearViewport(0, true, true);
        Present();
    }
    // The disc manager asks for no disc and tells the going game of none.
    if (GDiscMgr* discs = GetDiscMgr()) {
        if (discs->IsPrompting())
            discs->EndPrompt();
        discs->SetKeepAlive(false, 0);
        discs->SetNotifications(GNotification(), GNotification());
    }
    // The demo's camera scene talks to the App's camera: it goes first.
    mDemoCamera.reset();
    if (mApp) {
        mApp->Teardown();
        mApp.reset();
    }
    ReleaseGivenUpLoads(false);
}

void GameEngine::OnFinalShutdown() {
    mDemoCamera.reset();
    mApp.reset();
    ReleaseGivenUpLoads(false);
    mRoom.reset();
    TearDownFileMgrs();
    mRegistry.reset();
}

void GameEngine::OnInit() {
    plat::PostMessage(m_Window, kStartupMessage, 0, 0);
}

int GameEngine::PreTranslateMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM) {
    using namespace plat;
    const bool input = (message >= WM_KEYFIRST && message <= 263) ||
                       (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    if (input && (!mReady || !mApp || IsFrozen())) {
        // The input is dropped, but a button or key let go meanwhile is no longer held: kept
        // as held, it would make the next press a drag and the next click never come.
        if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) {
            const int bit = message == WM_LBUTTONUP   ? kButtonLeft
                            : message == WM_RBUTTONUP ? kButtonRight
                                                      : kButtonMiddle;
            mInput.flags &= ~bit;
            if (bit == kButtonLeft && mInput.dragging && mApp) {
                mInput.dragging = false;
                mApp->mInterfaceMgr->RouteMouseButton(mInput.mousePos, mInput.flags,
                                                      &EventHandler::OnDragEnd);
            }
        } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
            NoteKey(static_cast<int>(wParam), false);
        }
        return 1;
    }
    switch (message) {
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        RequestFullRedraws(2);
        mInput.flags = GetInputFlags(true) & (kButtonShift | kButtonCtrl | kButtonAlt);
        if (mInput.dragging) {
            mInput.dragging = false;
            if (mApp)
                mApp->mInterfaceMgr->RouteMouseButton(mInput.mousePos, mInput.flags,
                                                      &EventHandler::OnDragEnd);
        }
        return 0;
    case WM_CLOSE:
        // A scene would ask the player first and a movie take the close as a skip: a run
        // limited to some frames would then never end.
        if (m_InFatalError || mFrameLimitReached)
            return 0;
        // Under the insert-disc prompt no frame runs and no key reaches the game: a question
        // in a layer could be neither seen nor answered. The close the prompt lets through
        // quits at once; the disc wait takes the quit and hands it to the main loop.
        if (GDiscMgr* discs = GetDiscMgr(); discs != nullptr && discs->IsPrompting()) {
            PostQuitMessage(0);
            return 1;
        }
        if (IsIconic(m_Window)) {
            ShowWindow(m_Window, SW_RESTORE);
            PostMessage(m_Window, WM_CLOSE, 0, 0);
            return 1;
        }
        return mApp && mApp->OnClose() ? 1 : 0;
    case WM_COMMAND:
        return mApp && mApp->OnCommand(LOWORD(wParam)) ? 1 : 0;
    case kStartupMessage:
        OnFirstMessage();
        return 1;
    case kLoadMessage:
        LoadGame(mDeferredLoad);
        return 1;
    case kRestartMessage:
        Restart();
        return 1;
    default:
        return 0;
    }
}

void GameEngine::OnFirstMessage() {
    mReportsReady = true;
    DeliverEarlyReports();
    bool restored = false;
    if (!mRestoreFile.empty()) {
        // The name as a load finds it: a bare name is a save in the save directory.
        const std::string file = BuildSavePath(mRestoreFile, SaveDirectory());
        mRestoreFile.clear();
        if (!plat::IsFile(plat::NativePath(file))) {
            // Said where the one who typed the name looks, and kept in the error log; the
            // game starts at its title.
            std::fprintf(stderr, "tq5: no saved game to restore at %s\n", file.c_str());
            LogError("-restore: no saved game at %s", file.c_str());
        } else {
            // A save of a begun game names the managers a new game makes: a fresh run makes
            // them first, or the load is refused.
            if (mApp)
                mApp->StartGame();
            restored = LoadGame(file);
        }
    }
    if (!restored) {
        // Shift held at start skips the start-up script (a way out of a broken one).
        if ((GetInputFlags(true) & kButtonShift) == 0)
            StartScripts();
        if (mApp) {
            mApp->mLayerMgr->OpenLayer(kLayerTitle, 0);
            // The demo's orbiting room in the game view over the title, for looking at the room
            // and measuring it.
            if (mRoom && gProjectOptions.demoRoom) {
                mApp->mLayerMgr->OpenLayer(kLayerScene, 0);
                mDemoCamera = StartDemoCamera(*this, *mRoom);
                mRoom->StartAmbience();
            }
        }
    }
    // The ready flag is not saved: after a restore the player's input must reach the game.
    mReady = true;
    if (!mStartupVexil.empty() && mApp && mApp->mVexilEngine) {
        // What the text sets (flags, items, the score) lives in the game's managers: they are
        // made before it runs, as a restore makes them, so that a new game begun from the
        // title keeps it. The text itself still runs here, over the title.
        mApp->StartGame();
        mApp->mVexilEngine->RunCommand("Startup", mStartupVexil.c_str());
    }
    // Deactivated while starting: the interface learns it, then the engine looks again.
    if (m_Inactive >= 1) {
        OnAppDeactivate();
        CheckActivation();
    }
}

void GameEngine::OnAppDeactivate() {
    if (mReady && mApp)
        mApp->mInterfaceMgr->DispatchMessage(CreateTimeMessage(kMsgDeactivate, GetGameTime()));
}

void GameEngine::OnAppActivate() {
    if (mReady && mApp)
        mApp->mInterfaceMgr->DispatchMessage(CreateTimeMessage(kMsgActivate, GetGameTime()));
}

void GameEngine::ShowWaitScreen(bool withCursor) {
    FillScreenRects(0, nullptr, 0);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    if (const std::uint32_t wait = withCursor ? TryLoadSprite("c_wait", 0) : 0;
        wait != 0 && screen != 0) {
        const GSize size = GetSpriteSize(wait);
        const GRect rect = GetScreenRect();
        BlitSprite(screen, wait, GPoint((rect.right - size.cx) / 2, (rect.bottom - size.cy) / 2),
                   nullptr, nullptr);
    }
    Present();
}

void GameEngine::Restart() {
    // The restart goes through a temporary save: where a save is refused, so is the restart.
    if (!CanSaveAtTop())
        return;
    const std::string made = MakeTempFileNameInTempDir("tq5", 0, false);
    // The save's own name: a temporary name without a dot gets the save's extension.
    const std::string temp = made.empty() ? made : BuildSavePath(made, SaveDirectory());
    if (temp.empty()) {
        MessageBox("Cannot create save file", "tq5", 0);
        return;
    }
    FillScreenRects(0, nullptr, 0);
    Present();
    // A failed save leaves the running game as it was.
    if (!SaveGame(temp, "temporary save file", true, 0)) {
        plat::RemoveFile(temp);
        plat::RemoveFile(made);
        return;
    }
    ShowWaitScreen();
    mReady = false;
    // The application's managers are core objects of the save: they stay, and the display is
    // built again under them.
    render::StopAllAnimations(*this, ~0, false);
    ResetInputState();
    // The display is built again from the settings; the engine camera the save names is kept.
    ReleaseShadowTexture();
    GDiscMgr* discs = GetDiscMgr();
    if (discs != nullptr)
        discs->Suspend();
    // The restart is the player's choice of display: the size chosen outranks the command
    // line's from now on.
    gSizeGiven = false;
    gCommandLineRasterizer = false;
    RecreateDisplay();
    ApplySettingsGamma();
    ResetScreenGeometry(m_DisplayMode.mWidth, m_DisplayMode.mHeight);
    gCurrentScreenRect = GetScreenRect();
    if (discs != nullptr)
        discs->Resume();
    ApplySettings();
    LoadShadowTexture();
    bool loaded = false;
    try {
        loaded = LoadGame(temp);
    } catch (int) {
        // The running game was given up: start afresh rather than end the program.
        mDemoCamera.reset();
        if (mApp)
            mApp->Teardown();
        mApp.reset();
        ReleaseGivenUpLoads(false);
        MakeApp();
    }
    // The temporary save goes whether or not it could be loaded again.
    plat::RemoveFile(temp);
    plat::RemoveFile(made);
    if (!loaded && mApp) {
        mApp->mLayerMgr->OpenLayer(kLayerTitle, 0);
        MessageBox("The game could not be restored after the display changed.", "tq5", 0);
    }
    SetIncrementalRendering(mIncrementalRendering, false);
    ApplySceneTuning();
    mReady = true;
}

bool GameEngine::PersistMembers(void* object, GPersistState& s, int) {
    auto* game = static_cast<GameEngine*>(object);
    std::string flags = StartupFlagsToString(game->mStartupFlags);
    bool ok = PersistString(s, "mStartupFlags", flags, "None");
    if (!s.IsSaving() && !StartupFlagsFromString(flags, game->mStartupFlags)) {
        s.Report(GPersistState::kBadFileFormat, "GameEngine: unknown startup flags '%s'",
                 flags.c_str());
        ok = false;
    }
    App* app = game->mApp.get();
    ok = PersistPointer(s, "mApp", app) && ok;
    ok = PersistBool(s, "mIgnoreSceneChanged", game->mIgnoreSceneChanged, false) && ok;
    ok = PersistString(s, "mStartupVexil", game->mStartupVexil, "") && ok;
    ok = PersistBool(s, "mMouseSmoothingEnabled", game->mMouseSmoothingEnabled, false) && ok;
    ok = PersistBool(s, "mMouseSmoothingAllowed", game->mMouseSmoothingAllowed, false) && ok;
    return ok;
}

namespace {

void InstallGameHooks(plat::HINSTANCE, plat::HINSTANCE, const char* commandLine, int) {
    InstallCrashGuards();
    const std::vector<std::string> words = SplitCommandLine(commandLine ? commandLine : "");
    gProjectOptions = ParseProjectOptions(words);
    gStartupVexil = ParseGameOptions(words).startupVexil;
    // The window is made before the engine opens its settings: it starts as the settings'
    // display mode and window place say, changed by the command line, as the display's set-up
    // will make it.
    GDisplayMode mode;
    int windowX = kWindowCentre, windowY = kWindowCentre;
    {
        const Registry settings;
        mode = settings.GetDisplayMode();
        windowX = ParseWindowPosition(settings.GetStartX().c_str());
        windowY = ParseWindowPosition(settings.GetStartY().c_str());
    }
    const DisplayOptions display = ParseDisplayOptions(words, mode);
    gCommandLineRasterizer = true;
    gScreenWidth = display.mode.mWidth;
    gScreenHeight = display.mode.mHeight;
    gFullScreen = display.mode.mFullScreen != 0;
    gSizeGiven = display.sizeGiven || gProjectOptions.sizeGiven;
    if (gProjectOptions.sizeGiven) {
        gScreenWidth = gProjectOptions.size.cx;
        gScreenHeight = gProjectOptions.size.cy;
    }
    gWindowX = display.startXGiven ? display.startX : windowX;
    gWindowY = display.startYGiven ? display.startY : windowY;
}

std::unique_ptr<Ventrix> CreateGameEngine(const char*) {
    return std::make_unique<GameEngine>();
}

} // namespace

void InstallGameEngineServices() {
    InstallDiscService();
    GGameServices services;
    services.installer = InstallGameHooks;
    services.factory = CreateGameEngine;
    services.title = "tq5";
    SetGameServices(services);
}
