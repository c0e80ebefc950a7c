#pragma once
// The game's engine object: its files and settings, the command line's options, the start of
// play on the first message (a save to restore, or the start-up scripts and the title screen),
// input with clicks, drags and smoothed moves, the display update, deferred loads and restarts,
// what a close does, and the teardown. The demo's first room stands in for the game's stages.
#include "app/world/game/game_input_state.h"
#include "engine/core/report_host.h"
#include "engine/core/ventrix.h"
#include "engine/display/font_mgr.h"
#include "engine/savegame/save_game.h"

#include <memory>
#include <string>
#include <vector>

class GPersistState;

class App;
class DemoCameraScene;
class DemoRoom;
class FileMgr;
class ConfigFile;
class GConfigFile;
class GDiscMgr;
class PathFileMgr;
class Registry;
class ReportMgr;
class StaticConfig;
class VornFileMgr;

// The distance a press moves before it becomes a drag, across or down (the system's).
int SystemDragDistance(bool vertical);

class GameEngine : public Ventrix {
    G_DECLARE_RUNTIME_CLASS()

public:
    // The user messages the game posts itself: start once the engine is ready, a deferred
    // load, a restart.
    static constexpr plat::UINT kStartupMessage = 0x0400 + 1;
    static constexpr plat::UINT kLoadMessage = 0x0400 + 2;
    static constexpr plat::UINT kRestartMessage = 0x0400 + 3;

    GameEngine();
    ~GameEngine() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    bool IsGameReady() const { return mReady; }
    int GetStartupFlags() const { return mStartupFlags; }
    const std::string& GetRestoreFile() const { return mRestoreFile; }
    char GetLanguage() const { return mLanguage; }
    // The language of the string resources (0: neutral, the English texts).
    int GetLanguageId() const { return mLanguageId; }

    // Code 0: a disc came in (the archives are rescanned); code 1: a disc went out (on this
    // system family the archive manager lets go of its media and the current disc is
    // verified again). The disc-drive search paths are refreshed after either.
    void Notify(int code) override;
    void Reserved() override {}
    void OnChar(plat::WPARAM character, plat::LPARAM) override;
    void OnPause() override {}
    void Redraw() override {}
    void OnStartup() override;
    void LoadDisplaySettings() override;
    // Every key goes to the interface; then the quick save key (F5 unless rebound) saves the
    // game, the quick load key (F6) loads it, in the room and in a started game.
    void OnKeyDown(plat::WPARAM key, plat::LPARAM) override;
    void OnKeyUp(plat::WPARAM key, plat::LPARAM) override;
    void OnLButtonDown(GPoint point) override;
    void OnLButtonUp(GPoint point) override;
    void OnMButtonDown(GPoint point) override;
    void OnMButtonUp(GPoint point) override;
    void OnMouseMove(GPoint point) override;
    void OnAppDeactivate() override;
    void OnFinalShutdown() override;
    void OnPreInit() override;
    void OnRButtonDown(GPoint point) override;
    void OnRButtonUp(GPoint point) override;
    void OnAppActivate() override;
    void OnShutdown() override;
    bool OnSysChar(plat::WPARAM, plat::LPARAM) override { return false; }
    // Alt is tracked and every system key routed; only Alt itself is handled, so that the
    // others (Alt+F4) reach the window's default handling.
    bool OnSysKeyDown(plat::WPARAM key, plat::LPARAM) override;
    bool OnSysKeyUp(plat::WPARAM key, plat::LPARAM) override;
    void OnResume() override {}
    // The top layer's clock while the application runs, else the game time.
    int GetTime() override;

    // ---- display and input for the interface (game_display.cpp) ----
    // Sends the update message carrying the time (with sendUpdate), polls the keys, draws the
    // dirty part of the screen through the interface manager and, with flip, presents.
    void UpdateDisplay(int time, bool sendUpdate, bool flip);
    void InvalidateRect(const GRect& rect);
    // A one-pixel outline, and a filled rectangle with its outline, on the sprite.
    void FrameRect(std::uint32_t sprite, std::uint32_t color, const GRect& rect);
    void FillRectGdi(std::uint32_t sprite, std::uint32_t outline, std::uint32_t fill,
                     const GRect& rect);
    // Buttons 1 left, 2 middle, 4 right; 8 Shift, 16 Ctrl, 32 Alt. With poll, read now.
    int GetInputFlags(bool poll) const;
    // Whether b lies within the drag distances of a.
    bool WithinDragThreshold(GPoint a, GPoint b) const;
    void ResetInputState();
    GameInputState GetInputState() const;
    void RestoreInputState(const GameInputState& state);
    // The interface is told where the system's pointer is now, as a move there (nothing when
    // the run has had no mouse message, so the pointer's place is unknown).
    void ReportPointerPosition();
    void SetMousePos(GPoint point);
    // Smoothing of the moves of a locked drag (when the player's setting allows it).
    void EnableMouseSmoothing(bool on) { mMouseSmoothingEnabled = on; }
    bool IsMouseSmoothingEnabled() const { return mMouseSmoothingEnabled; }
    void AllowMouseSmoothing(bool on) { mMouseSmoothingAllowed = on; }
    // Drops the queued presses, key downs and characters (releases stay queued).
    void FlushInputMessages();
    // Every buffer is drawn whole on the next frames.
    void RedrawAll();
    void RequestFullRedraws(int count);
    // The next `count` frames are not drawn. Engine time is frozen and the sounds paused until
    // the first frame drawn after them, once for each call.
    void SkipFrames(int count);
    // The sounds pause, and sounds started from now on wait, until the first frame drawn
    // after skipped ones.
    void PauseSoundsForLoad();
    bool IsIncrementalRendering() const { return mIncrementalRendering; }
    void SetIncrementalRendering(bool on, bool save);
    bool SetIgnoreSceneChanged(bool on);
    // The "c_wait" cursor centred on a cleared screen, presented; without the cursor, a black
    // screen.
    void ShowWaitScreen(bool withCursor = true);
    // The display takes the settings' gamma when a rasterizer was named or the display can set
    // it: after the display is built again, a load, and whenever the game view opens.
    void ApplySettingsGamma();
    // The window takes or lets go of the system's mouse capture.
    void CaptureMouse(bool capture);
    bool IsForeground() const;
    // The localised text of the key in the section of the game's texts.
    std::string GetString(const char* section, const char* key) const;
    App* GetApp() const { return mApp.get(); }
    // Until the game's screens exist: the demo's room (or, without one, the start screen).
    void OnFrame(int gameTime) override;
    // The renderer may have changed: the models draw through the 3D device when there is one.
    void OnRenderStateChanged() override;
    void OnInit() override;
    int PreTranslateMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;

    // ---- files, discs and settings (game_files.cpp) ----
    // Adds the ";"-separated directories to the custom-path manager (primary) or the
    // loose-file manager, making the manager first in the composite when it does not exist
    // yet; the new directories are searched at once. Returns the entries that are not
    // directories, for the caller to report.
    std::string AddSearchPath(const char* text, bool primary);
    // Points the disc-drive manager at the roots of the drives that hold a game disc.
    void RefreshCDRoots();
    // One "Resource Manager Error" box listing the ';'-separated entries; false for none.
    bool ReportInvalidPaths(const std::string& failures);
    void SetCurrentDisc(int disc, bool flag);
    int GetCurrentDisc() const { return mCurrentDisc; }
    // Whether every file the disc map lists for the disc is there; the first missing one is
    // written into `name`.
    bool CheckDiscFiles(int disc, std::string& name);
    // A value of the unnamed section of the game's text configuration; empty when absent.
    std::string GetText(const std::string& key) const;

    Registry* GetRegistry() const { return mRegistry.get(); }
    VornFileMgr* GetArchiveMgr() const { return mVornFileMgr.get(); }
    FileMgr* GetFileMgr() const { return mFileMgr.get(); }
    GConfigFile* GetDiscMap() const { return mDiscMap.get(); }
    StaticConfig* GetStaticConfig() const { return mStaticConfig.get(); }
    GDiscMgr* GetDiscMgr() const;
    DemoRoom* GetRoom() const { return mRoom.get(); }
    // The "-frames" limit of the command line (0: none).
    static int GetFrameLimit();
    // The text of the "-vexil" option (empty: none), run at start-up under "Startup".
    static const std::string& GetStartupVexil();
    // ---- saves and requests ----
    // Binary or text save with the caller's thumbnail source (0: none); the save journal.
    bool SaveGame(const std::string& file, const std::string& description, bool binary,
                  int thumbnail);
    // The load journal; a failure after the running game was given up ends the program.
    bool LoadGame(const std::string& file);
    // The load runs from the message handler.
    void LoadGameDeferred(const std::string& file);
    // Keeps the game through a temporary save and builds the engine's display and the
    // application again.
    void RequestRestart();
    void RequestStartupMessage();
    const SaveJournal& GetLoadJournal() const { return mLoadJournal; }

    // The quick save of F5 and F6: the engine's own save game, in the save directory. A failure
    // is shown to the player; a load that fails after the running game was given up ends
    // the program (the integer it throws).
    std::string QuickSavePath() const;
    // The directory a save named without a directory goes to: the settings' save directory
    // (with its separator), or a writable one when the settings name none.
    std::string SaveDirectory() const;
    bool QuickSave();
    bool QuickLoad();
    // Whether F5 (save) or F6 (load) does its work now: in a started game over the game view
    // and the layers the game's save allows, a save only while at rest; before a game, only in
    // the room shown with "-room" (never over the bare title).
    bool CanQuickSaveOrLoad(bool save) const;
    // The save test over the layer on top, with whether the game is at rest and where it is:
    // a save by key and the restart's temporary save ask the same.
    bool CanSaveAtTop() const;
    // A load has put the game back together.
    void OnGameLoaded();
    // After a load, once the interface fits the screen: the input as it was before the load
    // comes back, the loaded interface learns where the pointer is now (what lies under it
    // shows so at once), and the background scripts start again.
    void ResumeAfterLoad(const GameInputState& before);
    // A load given up after the game's managers took some of what it made: kept until a later
    // load has replaced what they held, or they are gone (ReleaseGivenUpLoads).
    void KeepGivenUpLoad(std::unique_ptr<GPersistLoader> loader);
    // Frees what the given-up loads made and is still there: `all` once a load has replaced
    // what every manager held, otherwise (the managers gone) only what no object still there
    // holds, so what the engine's own objects took (its report streams) stays theirs.
    void ReleaseGivenUpLoads(bool all);
    // What the last save or load did (for the crash journal).
    const SaveJournal& GetSaveJournal() const { return mSaveJournal; }

    // The fonts of the run; persisted fonts are found here.
    FontMgr& GetFonts() { return mFontMgr; }

    // Until the application object holds them: the script commands, the script facade and the
    // layer scripts are bound to (standing in for the interface manager's global layer).

    // The report streams, made at pre-initialisation once the error file is known; reports
    // reach them while the game is ready.
    std::unique_ptr<ReportMgr> mReportMgr;
    // This run's error log, removed at the end when it stayed empty.
    std::string mErrorLog;

private:
    // Keeps the modifier flags in step with Shift, Ctrl and Alt.
    void NoteKey(int key, bool down);

    class Reports : public ReportHost {
    public:
        explicit Reports(GameEngine& game) : mGame(game) {}
        ReportMgr* GetReadyReportMgr() override;
        // Start-up's reports (settings that cannot be read) wait for the report manager.
        bool KeepsEarlyReports() override;
        // The engine's header items, and the current time block and place while the
        // application and its stage manager exist.
        void GetHeaderData(ReportHeaderData& out) override;
        // The build text of the program's version record ("" without one).
        std::string GetBuildText() override;

    private:
        GameEngine& mGame;
    };

    // Builds the composite file manager and its children and makes it current; stops with
    // the missing-data message when the install is incomplete.
    void SetUpFileMgrs();
    void TearDownFileMgrs();
    // The settings store, the file managers, the text configuration, the disc map and the
    // game's tuning file, in that order.
    void LoadGameFiles();
    // Runs "autoexec" and the "-vexil" text on the global layer (game_scripts.cpp).
    void StartScripts();
    // The first message: restore, or "autoexec", the title screen and the "-vexil" text.
    void OnFirstMessage();
    void Restart();
    // Stops when memory or the save directory's disk is nearly full.
    void CheckFreeSpace();
    // Makes the application and its interface.
    void MakeApp();
    // The tuning file's "Scene" values the renderer takes: the most the doubled lighting may
    // brighten a model, and the size of the blend work tiles.
    void ApplySceneTuning();
    // After a display set-up that fell back from the settings' choice, writes the settings'
    // display mode as the next start should ask for it.
    void WriteBackDisplayFallbacks();
    // The settings of sound, animation rate and memory budgets (start-up and restart).
    void ApplySettings();
    // The "shadow" texture becomes the engine's shadow, cast from above the scene.
    void LoadShadowTexture();
    void ReleaseShadowTexture();

    int mStartupFlags = 0;
    bool mReady = false;
    // Reports reach the report manager from the first message on.
    bool mReportsReady = false;
    char mLanguage = 'E';
    int mLanguageId = 0;
    // The texture models cast their shadows with, locked while the game runs.
    std::uint32_t mShadowTexture = 0;
    bool mIncrementalRendering = false;
    bool mIgnoreSceneChanged = false;
    std::string mStartupVexil;
    std::string mRestoreFile;
    std::string mDeferredLoad;
    int mSkipFrames = 0;
    int mSkipState = 0;
    int mPendingFullRedraws = 0;
    // Freezes of time (and pauses of sound) made for skipped frames, thawed as often.
    int mSkipFreezes = 0;
    SaveJournal mLoadJournal;
    Reports mReports{*this};
    SaveJournal mSaveJournal;
    int mCurrentDisc = 0;
    std::unique_ptr<Registry> mRegistry;
    // The composite first, so that it is destroyed after its children have gone.
    std::unique_ptr<FileMgr> mFileMgr;
    std::unique_ptr<PathFileMgr> mCustomPathMgr;
    std::unique_ptr<VornFileMgr> mVornFileMgr;
    std::unique_ptr<PathFileMgr> mDefaultPathMgr;
    std::unique_ptr<PathFileMgr> mRemovablePathMgr;
    std::unique_ptr<GConfigFile> mDiscMap;
    std::unique_ptr<ConfigFile> mStrings;
    std::unique_ptr<StaticConfig> mStaticConfig;
    FontMgr mFontMgr;
    std::unique_ptr<DemoRoom> mRoom;
    // After the room: the interface's game view draws it.
    std::unique_ptr<App> mApp;
    // The room as the camera's scene; goes before the application and the room.
    std::unique_ptr<DemoCameraScene> mDemoCamera;
    // The loads given up in this run, the last given up last (see KeepGivenUpLoad).
    std::vector<std::unique_ptr<GPersistLoader>> mGivenUpLoads;
    // Buttons held and modifiers, the pointer's places, press points, whether a drag runs and
    // the smoothing's last moves: what a load keeps and gives back.
    GameInputState mInput;
    // How far a press moves before it drags: the system's distances, read when the engine is
    // made.
    int mDragX = SystemDragDistance(false);
    int mDragY = SystemDragDistance(true);
    bool mMouseSmoothingEnabled = false;
    bool mMouseSmoothingAllowed = false;
    int mFramesShown = 0;
    std::uint32_t mFirstFrameTime = 0;
    // The "-frames" limit was met: the close it sends ends the program whatever shows.
    bool mFrameLimitReached = false;
};

// The game engine's entries for the engine: the hook installer (display options of the command
// line: "-window", "-fullscreen", "-rasterizer NAME" with a name of the "Rasterizer" setting,
// "-size WxH", "-frames N" to close after N frames, "-still" for a camera that does not orbit),
// the engine factory and the window title. The program installs them with the screens, through
// InstallGameServices (app/screens/screen_services.h).
void InstallGameEngineServices();

// The engine object when it is the game's; null otherwise (tools and tests).
GameEngine* GetGameEngine();
// The renderer's level of detail (1 to 4, on a logarithmic scale) from the percent the settings
// keep, and back.
float LodFromPercent(int percent);
int PercentFromLod(float lod);
// The engine's mip-mapping switch and the renderer's trilinear filtering, as the settings and
// the graphics bars set them.
void ApplyMipMapping(bool on);
void ApplyTrilinearFiltering(bool on);

// The game engine's input flags, 0 without one.
int GetGameInputFlags(bool poll);
