// The game engine run end to end on the headless backend: the first message with and without
// a save to restore, Shift and a "-vexil" text; recorded input turned into clicks, drags,
// right clicks and Escape; skipped frames; the game-state stack with the action skipper; the
// close; and saves, loads and restarts that bring the game back where it was.
#include "app/actions/action_mgr.h"
#include "app/actions/locations.h"
#include "app/actors/eye_sprite_hooks.h"
#include "app/actors/time_blocks.h"
#include "app/anim/animator.h"
#include "app/screens/mini_console.h"
#include "app/screens/movie_layer.h"
#include "app/screens/save_overlays.h"
#include "app/screens/screen_services.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/locked_drag_util.h"
#include "app/world/camera/camera.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_options.h"
#include "app/world/game/game_seams.h"
#include "app/world/game/game_state.h"
#include "app/world/game/ui_translator.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/script/vexil_reporter.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/debug_category.h"
#include "engine/core/display_services.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/report_host.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"
#include "engine/core/sound_services.h"
#include "engine/core/string_utils.h"
#include "engine/core/system_info.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "engine/core/watchdog.h"
#include "engine/core/win_main.h"
#include "engine/display/blit_processors.h"
#include "engine/display/display_state.h"
#include "engine/display/font_mgr.h"
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/display/mouse_painter.h"
#include "engine/render/render_hooks.h"
#include "engine/render/render_settings.h"
#include "engine/savegame/save_game.h"
#include "engine/savegame/save_game_header.h"
#include "engine/script/vexil_engine.h"
#include "engine/storage/registry.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/version_info.h"
#include "main/program_services.h"
#include "platform/os/disk_space.h"
#include "platform/os/input_journal.h"
#include "platform/os/message_queue.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"
#include "platform/os/settings_hive.h"
#include "platform/os/thread_dump.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "tests/movie/movie_files.h"
#include "tests/support/headless_session.h"
#include "tests/support/minimal_core.h"
#include "tests/support/temp_dir.h"
#include "tools/font_tools/font_layout.h"
#include "tools/wave_writer/wave_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes down what reaches it, as the player's input would reach a screen's control.
class Recorder : public Control {
public:
    explicit Recorder(const GRect& rect) : Control(rect) { Show(true); }
    bool OnClick(GPoint p, int) override { return Note("click", p); }
    bool OnRightClick(GPoint p, int) override { return Note("right", p); }
    bool OnDragStart(GPoint p, GPoint, int) override { return Note("dragstart", p); }
    bool OnDragEnd(GPoint p, int) override { return Note("dragend", p); }
    bool OnMouseMove(GPoint, GPoint m, int) override {
        moves.push_back(m);
        return true;
    }
    bool OnKeyDown(int key, int) override {
        log += "key" + std::to_string(key) + " ";
        return true;
    }
    void OnUpdate(int) override {
        ++updates;
        if (endActionAfter > 0 && updates == endActionAfter)
            GetApp()->mGameState->PopState(kPlayingActionState);
        if (failAfter > 0 && updates == failAfter)
            throw std::runtime_error("a step failed");
    }
    bool Note(const char* what, GPoint p) {
        log += std::string(what) + "@" + std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        return true;
    }
    std::string log;
    std::vector<GPoint> moves;
    int updates = 0;
    int endActionAfter = 0;
    int failAfter = 0;
};

class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The services the entry point installs (the 3D device, the texture tables and the
        // filtering hooks between them): a suite run earlier in this process may have installed
        // them, and a program started here must not depend on whether one did.
        InstallProgramServices();
        mOldDirectory = plat::CurrentDirectory();
        mOldConfig = plat::GetEnv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", (mSettings / "config").c_str(), 1);
        std::string image, error;
        ASSERT_TRUE(PackMinimalCore(image, error)) << error;
        mGame.Write("core.vrn", image);
        mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() + "\r\n");
        mGame.Write("autoexec.vxl", "symbols{int v$;}code{export main$(){v$=1;yield;v$=2;}}");
        ASSERT_TRUE(plat::ChangeDirectory(mGame.Path()));
    }
    void TearDown() override {
        Stop();
        plat::ChangeDirectory(mOldDirectory);
        if (mOldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
        plat::SetKeyDown(plat::VK_SHIFT, false);
        SetGameServices({});
    }

    // Starts as the entry point does and runs until the first message has been handled.
    GameEngine* Start(const std::string& commandLine) {
        // The machine's description, which some defaults follow (the surface quality).
        BuildSystemInfo(mSystemInfo);
        SetSystemInfo(&mSystemInfo);
        InstallGameServices();
        GetGameServices().installer(nullptr, nullptr, commandLine.c_str(), plat::SW_SHOWDEFAULT);
        mWindow = CreateMainWindow(nullptr, nullptr, commandLine.c_str(), plat::SW_SHOWDEFAULT);
        mStarted = true;
        auto* game = dynamic_cast<GameEngine*>(GetEngine());
        for (int i = 0; game != nullptr && !game->IsGameReady() && i < 20; ++i)
            Pump();
        return game;
    }
    // A fresh platform and settings store, the ini file's text before the save folder's line,
    // then the start.
    GameEngine* StartAfresh(const std::string& store, const std::string& ini,
                            const std::string& commandLine) {
        Fresh();
        setenv("XDG_CONFIG_HOME", (mSettings / store).c_str(), 1);
        mGame.Write("tq5.ini", ini + "[App]\r\nSave Game Path = " + mGame.Path() + "\r\n");
        return Start(commandLine);
    }
    bool Pump(int ms = 20) {
        Session().clock().Advance(static_cast<std::uint32_t>(ms));
        return PumpStep(mWindow, mExitCode);
    }
    void Stop() {
        StopListening();
        if (!mStarted)
            return;
        mStarted = false;
        ShutdownEngine();
        RunExitObjects();
        SetSystemInfo(nullptr);
    }
    Layer* TopLayer() { return GetApp()->mInterfaceMgr->GetCurrentLayer(); }
    // A recorder over the whole screen on the layer on top, taking the input a screen's control
    // would; it leaves the layer when the test ends, before the engine does.
    Recorder& Listen() {
        StopListening();
        mRecorder.emplace(GetScreenRect());
        mListening = TopLayer();
        mListening->AddChild(&*mRecorder);
        return *mRecorder;
    }
    // Starts as the entry point does and pumps until the program quits (at most 60 steps): a
    // script may quit before the game is ready, so the pumping stops as soon as it does.
    bool StartAndPumpUntilQuit(const std::string& line) {
        InstallGameServices();
        GetGameServices().installer(nullptr, nullptr, line.c_str(), plat::SW_SHOWDEFAULT);
        mWindow = CreateMainWindow(nullptr, nullptr, line.c_str(), plat::SW_SHOWDEFAULT);
        mStarted = true;
        bool quit = false;
        for (int i = 0; i < 60 && !quit; ++i)
            quit = Pump();
        return quit;
    }
    void StopListening() {
        if (mListening != nullptr)
            mListening->RemoveChild(&*mRecorder);
        mListening = nullptr;
        mRecorder.reset();
    }
    // One line of recorded input: the message, the buttons held and where the pointer stands.
    struct Input {
        plat::UINT message;
        int buttons;
        int x, y;
    };
    // The lines written down as the player's recorded input, 10 ms apart from just after now,
    // and replayed until none is left.
    void PlayInput(const std::vector<Input>& input) {
        const std::uint32_t t = Session().clock().Now() + 10;
        std::string journal;
        for (std::size_t i = 0; i < input.size(); ++i)
            journal += std::to_string(t + 10 * i) + " " + std::to_string(input[i].message) + " " +
                       std::to_string(input[i].buttons) + " " +
                       std::to_string(plat::MAKELPARAM(input[i].x, input[i].y)) + "\n";
        std::vector<plat::InputEvent> events;
        std::string error;
        ASSERT_TRUE(plat::ParseInputJournal(journal, "input.txt", events, error)) << error;
        Session().backend().SetInputJournal(events);
        for (int i = 0; i < 20 && Session().backend().PendingJournalEvents() > 0; ++i)
            Pump(10);
        Pump(10);
    }
    // A new game as the title screen's play button starts one, played until its first place
    // stands (past the time-block screen's card).
    void StartNewGame() {
        GetApp()->mStageMgr->StartNewGame(GNotification());
        for (int i = 0;
             i < 400 && (!HasStage() || GetApp()->mLayerMgr->IsLayerInStack(kLayerTimeBlock)); ++i)
            Pump();
        ASSERT_TRUE(HasStage());
    }

    // Each start in a test gets a fresh platform.
    void Fresh() {
        Stop();
        mSession.reset();
        mSession.emplace();
    }
    HeadlessSession& Session() { return *mSession; }

    std::optional<HeadlessSession> mSession{std::in_place};
    TempDir mSettings, mGame;
    std::string mOldDirectory, mOldConfig;
    plat::HWND mWindow = nullptr;
    bool mStarted = false;
    std::optional<Recorder> mRecorder;
    Layer* mListening = nullptr;
    GSystemInfo mSystemInfo;
    int mExitCode = -1;
};

TEST_F(GameRun, FirstMessageTable) {
    mGame.Write("bad.tq5", "not a save at all");
    struct Case {
        const char* restore; // null: none
        bool shift;
        bool vexil;
        bool restored;
    };
    const Case cases[] = {
        {nullptr, false, false, false},   {nullptr, true, false, false},
        {nullptr, false, true, false},    {nullptr, true, true, false},
        {"bad.tq5", false, false, false}, {"bad.tq5", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.restore ? c.restore : "no restore") + (c.shift ? " shift" : "") +
                     (c.vexil ? " vexil" : ""));
        std::string line = "-window";
        if (c.restore != nullptr)
            line += std::string(" -restore ") + (mGame / c.restore);
        if (c.vexil)
            line += " -vexil \"this is no script\"";
        Fresh();
        plat::SetKeyDown(plat::VK_SHIFT, c.shift);
        const std::size_t boxes = Session().backend().ShownBoxes().size();
        GameEngine* game = Start(line);
        ASSERT_NE(game, nullptr);
        plat::SetKeyDown(plat::VK_SHIFT, false);
        // Input reaches the game after a restore too.
        EXPECT_TRUE(game->IsGameReady());
        App* app = GetApp();
        ASSERT_NE(app, nullptr);
        const bool autoexec = app->mVexilEngine->FindProgram("autoexec") != -1;
        EXPECT_EQ(autoexec, !c.restored && !c.shift);
        EXPECT_EQ(app->mLayerMgr->IsLayerInStack(kLayerTitle), !c.restored);
        // The restored game is the saved one.
        EXPECT_EQ(app->mFastQuit, c.restored);
        EXPECT_EQ(app->mGameState->GetHandsOff() != nullptr, c.restored);
        EXPECT_EQ(game->GetRestoreFile(), "");
        // A bad save is shown; the start goes on as without one.
        EXPECT_EQ(Session().backend().ShownBoxes().size() > boxes,
                  c.restore != nullptr && !c.restored);
        FlushReportStreams();
        // The error file is this run's own: all it holds is what this run reported.
        const std::string errors = ReadWhole(game->m_ErrorFile);
        EXPECT_EQ(errors.find("`Startup`") != std::string::npos, c.vexil) << errors;
        EXPECT_NE(game->m_ErrorFile.find("errors-"), std::string::npos);
        // A test run's error file lies in the session's own folder, not in the build.
        EXPECT_EQ(game->m_ErrorFile.rfind(Session().logDirectory() + "/", 0), 0u)
            << game->m_ErrorFile;
        Stop();
    }
}

// Runs the body in a child process and answers its exit code (-1 when it did not exit).
template <class Body> int InChild(Body&& body) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A save names the objects every run has by their serials, so a restore is a fresh run's: two
// children of the same parent make their objects alike, one saves and the other restores.
TEST_F(GameRun, ARestoreStartsAFreshRunInTheSavedGame) {
    const std::string file = mGame / "good.tq5";
    const int saved = InChild([&] {
        // Without the start-up script, with the title screen closed, and recognisable by its
        // closing flag and its hands-off state.
        plat::SetKeyDown(plat::VK_SHIFT, true);
        GameEngine* game = Start("-window");
        plat::SetKeyDown(plat::VK_SHIFT, false);
        if (game == nullptr)
            return 1;
        GetApp()->mLayerMgr->CloseLayer(kLayerTitle);
        GetApp()->mFastQuit = true;
        GetApp()->mGameState->PushState(kZelterHandsOffState);
        return game->SaveGame(file, "good", true, 0) ? 0 : 2;
    });
    ASSERT_EQ(saved, 0);
    const int restored = InChild([&] {
        GameEngine* game = Start("-window -restore " + file);
        if (game == nullptr || !game->IsGameReady())
            return 1;
        App* app = GetApp();
        if (!game->GetLoadJournal().mSuccess || !app->mFastQuit)
            return 2;
        if (app->mGameState->GetHandsOff() == nullptr)
            return 3;
        // Neither the start-up script nor the title screen.
        if (app->mVexilEngine->FindProgram("autoexec") != -1)
            return 4;
        if (app->mLayerMgr->IsLayerInStack(kLayerTitle))
            return 5;
        return game->GetRestoreFile().empty() ? 0 : 6;
    });
    EXPECT_EQ(restored, 0);
}

TEST_F(GameRun, RecordedInputBecomesClicksDragsAndEscape) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    Recorder& recorder = Listen();
    using namespace plat;
    PlayInput({// A 4-pixel move is still a click.
               {WM_LBUTTONDOWN, 1, 100, 100},
               {WM_MOUSEMOVE, 1, 104, 100},
               {WM_LBUTTONUP, 0, 104, 100},
               // 5 pixels make a drag.
               {WM_LBUTTONDOWN, 1, 200, 200},
               {WM_MOUSEMOVE, 1, 205, 200},
               {WM_LBUTTONUP, 0, 205, 200},
               // A left release with the right button down is no click; the right release is
               // no right click either (the left was down when it went down... and is up now:
               // it is).
               {WM_RBUTTONDOWN, 2, 50, 50},
               {WM_LBUTTONDOWN, 3, 50, 50},
               {WM_LBUTTONUP, 2, 50, 50},
               {WM_RBUTTONUP, 0, 50, 50},
               // A middle click is Escape; a middle drag is not.
               {WM_MBUTTONDOWN, 16, 10, 10},
               {WM_MBUTTONUP, 0, 12, 10},
               {WM_MBUTTONDOWN, 16, 10, 10},
               {WM_MBUTTONUP, 0, 30, 10}});
    EXPECT_EQ(recorder.log, "click@104,100 dragstart@205,200 dragend@205,200 right@50,50 key27 ");
}

// A press moves the system's drag distance before it drags: with 8 pixels, a 6-pixel move is
// still a click, a middle release 8 pixels away still Escape, and 9 pixels start a drag.
TEST_F(GameRun, TheDragDistanceIsTheSystems) {
    Session().backend().SetMouseMetrics(false, 8, 8);
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    Recorder& recorder = Listen();
    using namespace plat;
    PlayInput({{WM_LBUTTONDOWN, 1, 100, 100},
               {WM_MOUSEMOVE, 1, 106, 100},
               {WM_LBUTTONUP, 0, 106, 100},
               {WM_LBUTTONDOWN, 1, 200, 200},
               {WM_MOUSEMOVE, 1, 200, 209},
               {WM_LBUTTONUP, 0, 200, 209},
               {WM_MBUTTONDOWN, 16, 10, 10},
               {WM_MBUTTONUP, 0, 18, 10}});
    EXPECT_EQ(recorder.log, "click@106,100 dragstart@200,209 dragend@200,209 key27 ");
}

// A poll of the input reports the buttons held now, not the ones the game saw go down: a press
// dropped while time is frozen is still held. With the buttons swapped the system's key state
// is the physical button's, and the poll gives the logical one all the same.
TEST_F(GameRun, APollReportsTheButtonsHeldNowAsTheGameNamesThem) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped buttons" : "buttons as they are");
        Fresh();
        Session().backend().SetMouseMetrics(swapped, 4, 4);
        GameEngine* game = Start("-window");
        ASSERT_NE(game, nullptr);
        using namespace plat;
        const int buttons = kButtonLeft | kButtonMiddle | kButtonRight;
        game->FreezeTime();
        PlayInput({{WM_LBUTTONDOWN, 1, 100, 100}});
        game->ThawTime();
        EXPECT_EQ(game->GetInputFlags(false) & buttons, 0);
        EXPECT_EQ(game->GetInputFlags(true) & buttons, kButtonLeft);
        PlayInput({{WM_RBUTTONDOWN, 3, 100, 100}, {WM_MBUTTONDOWN, 19, 100, 100}});
        EXPECT_EQ(game->GetInputFlags(true) & buttons, buttons);
        PlayInput({{WM_LBUTTONUP, 18, 100, 100}, {WM_MBUTTONUP, 2, 100, 100}});
        EXPECT_EQ(game->GetInputFlags(true) & buttons, kButtonRight);
        PlayInput({{WM_RBUTTONUP, 0, 100, 100}});
        EXPECT_EQ(game->GetInputFlags(true) & buttons, 0);
    }
}

// Input met while time is frozen (a location change skipping frames) is dropped, but what it
// lets go of is no longer held: a left button released then leaves no drag behind for the next
// move and no "left is down" that would make the next right click none. A left press dropped
// that way makes its release afterwards no click.
TEST_F(GameRun, InputDroppedWhileTimeIsFrozenLetsGoOfItsButtonsAndOnlyAPressSeenMakesAClick) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    Recorder& recorder = Listen();
    using namespace plat;
    // Each part of the input is replayed on its own, the clock frozen or not around it.
    PlayInput({{WM_LBUTTONDOWN, 1, 100, 100}});
    game->FreezeTime();
    PlayInput({{WM_LBUTTONUP, 0, 100, 100}});
    game->ThawTime();
    PlayInput(
        {{WM_MOUSEMOVE, 0, 160, 100}, {WM_RBUTTONDOWN, 2, 160, 100}, {WM_RBUTTONUP, 0, 160, 100}});
    game->FreezeTime();
    PlayInput({{WM_LBUTTONDOWN, 1, 300, 300}});
    game->ThawTime();
    PlayInput({{WM_LBUTTONUP, 0, 300, 300}});
    // A double click: the window reports its second press as the double click itself, which
    // is a press all the same, so both releases are clicks.
    PlayInput({{WM_LBUTTONDOWN, 1, 200, 200},
               {WM_LBUTTONUP, 0, 200, 200},
               {WM_LBUTTONDBLCLK, 1, 200, 200},
               {WM_LBUTTONUP, 0, 200, 200}});
    EXPECT_EQ(recorder.log, "right@160,100 click@200,200 click@200,200 ");
}

// A control whose drags lock the mouse through the locked-drag utility, as the camera's do, and
// that writes down the moves its drag receives.
class LockingDragger : public Control {
public:
    explicit LockingDragger(const GRect& rect) : Control(rect) {
        Show(true);
        mLock.SetControl(this);
    }
    bool OnDragStart(GPoint, GPoint, int) override {
        mLock.Lock();
        return true;
    }
    bool OnDrag(GPoint, GPoint movement, int) override {
        moves.push_back(movement);
        return true;
    }
    bool OnDragEnd(GPoint, int) override {
        mLock.Unlock(false);
        return true;
    }
    std::vector<GPoint> moves;
    LockedDragUtil mLock;
};

// The moves of a locked drag are smoothed when the player's "Smooth Mouse" allows it (the
// default): a small step is kept, a large one spread over the next moves, and standing still
// decays the move to nothing. Without the setting, or outside a locked drag, moves are raw.
TEST_F(GameRun, SmoothedMovesOfALockedDragKeepSmallStepsAndDecay) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "smoothing allowed" : "smoothing not allowed");
        Fresh();
        mGame.Write("tq5.ini", std::string(allowed ? "" : "Smooth Mouse = 0\r\n") +
                                   "[App]\r\nSave Game Path = " + mGame.Path() + "\r\n");
        GameEngine* game = Start("-window");
        ASSERT_NE(game, nullptr);
        LockingDragger dragger(GetScreenRect());
        TopLayer()->AddChild(&dragger);
        game->OnMouseMove(GPoint(100, 100));
        game->OnLButtonDown(GPoint(100, 100));
        game->OnMouseMove(GPoint(110, 100)); // past the drag threshold: the drag starts
        EXPECT_TRUE(game->IsMouseSmoothingEnabled());
        game->OnMouseMove(GPoint(111, 100));
        ASSERT_EQ(dragger.moves.size(), 1u);
        EXPECT_EQ(dragger.moves[0], GPoint(1, 0));
        game->OnMouseMove(GPoint(141, 100));
        EXPECT_EQ(dragger.moves.back(),
                  allowed ? GPoint(10, 0) : GPoint(30, 0)); // (30 + 0 + 1) / 3
        // Standing still decays the smoothed move to nothing.
        for (int i = 0; i < 8; ++i)
            game->OnMouseMove(GPoint(121, 100));
        EXPECT_EQ(dragger.moves.back(), GPoint(0, 0));
        game->OnLButtonUp(GPoint(121, 100));
        EXPECT_FALSE(game->IsMouseSmoothingEnabled());
        TopLayer()->RemoveChild(&dragger);
        Stop();
    }
}

// What the settings store holds is what the program runs with from its start and again after a
// restart: the sound manager's volumes, the renderer's settings, switches and gamma, and the
// camera's glide once a new game has started. Keys before the ini file's first header answer for
// every section. The case with nothing set comes last and leaves the renderer at its defaults: the
// display's 3D device filters trilinearly, so its filtering is on again although the case before
// switched it off.
TEST_F(GameRun, SavedSettingsRunTheSoundTheRendererAndTheCameraFromTheStartAndAfterARestart) {
    const struct Case {
        const char* name;
        const char* ini;
        int volumes[5]; // master, SFX, ambient, dialogue, music
        int quality, scene, model;
        float lod;
        bool trilinear;
        int anisotropy;
        bool mipMapping, interpolation, glide;
        float gamma;
    } cases[] = {
        {"every setting given",
         "Volume = 40\r\nSFX Volume = 10\r\nAmbient Volume = 20\r\nDialogue Volume = 30\r\n"
         "Music Volume = 50\r\nSurface Quality = High\r\nScene Shade Mode = Plain\r\n"
         "Model Shade Mode = Flat\r\nLod = 100\r\nTrilinear Filtering = 1\r\n"
         "Max Anisotropy Level = 4\r\nMip Mapping = 0\r\nInterpolation = 0\r\n"
         "Camera Glide = 1\r\nGamma = 1.8\r\n",
         {40, 10, 20, 30, 50},
         2,
         render::kScenePlain,
         render::kModelFlat,
         4.0f,
         true,
         4,
         false,
         false,
         true,
         1.8f},
        {"others given",
         "Volume = 0\r\nMusic Volume = 75\r\nSurface Quality = Low\r\n"
         "Scene Shade Mode = Wireframe\r\nModel Shade Mode = Plain\r\nLod = 0\r\n"
         "Trilinear Filtering = 0\r\nMax Anisotropy Level = -1\r\nCamera Glide = 0\r\n"
         "Gamma = 0.7\r\n",
         {0, 100, 100, 100, 75},
         0,
         render::kSceneWireframe,
         render::kModelPlain,
         1.0f,
         false,
         4, // a negative level leaves the renderer's
         true,
         true,
         false,
         0.7f},
        {"nothing given",
         "",
         {100, 100, 100, 100, 100},
         1,
         render::kSceneLMaps,
         render::kModelDiffuse,
         2.0f,
         true, // the device's
         0,
         true,
         true,
         false,
         1.0f}, // the display's default
    };
    const int categories[5] = {kSoundSystemBit, kSoundSFX, kSoundAmbient, kSoundDialogue,
                               kSoundMusic};
    // The renderer's settings live for the process: a game an earlier test ran in this one may
    // have changed them, and the first case's program, started afresh, finds their defaults.
    // The later cases keep what the one before left, as a restart in one process does.
    render::GetRenderSettings() = render::GRenderSettings{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        mGame.Write("tq5.ini",
                    std::string(c.ini) + "[App]\r\nSave Game Path = " + mGame.Path() + "\r\n");
        // The 3D device named, not detected: a detected one in a window shows no gamma (the
        // desktop's ramp is not the game's), and start-up then leaves the stored gamma unused.
        GameEngine* game = Start("-window -rasterizer hardware");
        ASSERT_NE(game, nullptr);
        ASSERT_NE(game->m_SoundMgr, nullptr);
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            GSoundMgr& sound = *game->m_SoundMgr;
            for (int i = 0; i < 5; ++i) {
                const float volume = i == 0 ? sound.masterVolume.load()
                                            : sound.typeSettings[categories[i]].volume.load();
                EXPECT_EQ(volume, static_cast<float>(c.volumes[i])) << categories[i];
            }
            const render::GRenderSettings& settings = render::GetRenderSettings();
            EXPECT_EQ(settings.m_SurfaceQuality, c.quality);
            EXPECT_EQ(settings.m_SceneShadeMode, c.scene);
            EXPECT_EQ(settings.m_ModelShadeMode, c.model);
            EXPECT_NEAR(settings.m_LodFactor, c.lod, 1e-4f);
            EXPECT_EQ((settings.m_FilterFlags & render::kFilterTrilinear) != 0, c.trilinear);
            EXPECT_EQ(settings.m_MaxAnisotropy, c.anisotropy);
            EXPECT_EQ((game->m_DebugCategories & DebugCategoryBit(kDebugNoMipMap)) == 0,
                      c.mipMapping);
            EXPECT_EQ(render::RenderHooks().defaultInterpolation, c.interpolation);
            ASSERT_NE(GetApp()->mCamera, nullptr);
            EXPECT_EQ(GetApp()->mCamera->IsGlideEnabled(), c.glide);
            EXPECT_NEAR(settings.m_Gamma, c.gamma, 1e-4f);
        };
        StartNewGame();
        check("after the start");
        // What changed while the game ran is put back as the settings hold it.
        game->m_SoundMgr->SetMasterVolume(13.0f);
        game->m_SoundMgr->SetTypeVolume(kSoundMusic, 13.0f);
        render::GetRenderSettings().SetSceneShadeMode(render::kSceneHide);
        render::GetRenderSettings().m_LodFactor = 3.0f;
        GetApp()->mCamera->SetGlideEnabled(!c.glide);
        render::GetRenderSettings().SetGamma(2.5f, false);
        game->RequestRestart();
        for (int i = 0; i < 5; ++i)
            Pump();
        ASSERT_TRUE(game->GetLoadJournal().mSuccess);
        check("after a restart");
        Stop();
    }
}

// The start splits the settings' memory total between the heap, the surfaces and the software
// scenes' cache: the total is kept within 16 and 200 MiB (a total of nothing or less is the
// least), the software rasterizer's shares are its surface and cache percentages (33 each by
// default), and any other rasterizer's, asked for or detected, the 3D surface percentage (50)
// with no cache.
TEST_F(GameRun, TheStartSplitsTheMemoryTotalBetweenHeapSurfacesAndCacheByTheRasterizerInUse) {
    const struct Case {
        const char* name;
        const char* total;
        const char* commandLine;
        bool software;
        std::uint32_t heap, surfaces, cache;
    } cases[] = {
        {"nothing", "0", "-window -rasterizer software", true, 5704254, 5536481, 5536481},
        {"less than nothing", "-1", "-window -rasterizer software", true, 5704254, 5536481,
         5536481},
        {"64 MiB", "65536", "-window -rasterizer software", true, 22817014, 22145925, 22145925},
        {"above the ceiling", "307200", "-window -rasterizer software", true, 71303168, 69206016,
         69206016},
        {"nothing on the 3D device", "0", "-window -rasterizer hardware", false, 8388608, 8388608,
         0},
        {"64 MiB on the 3D device", "65536", "-window -rasterizer hardware", false, 33554432,
         33554432, 0},
        {"64 MiB on the detected device", "65536", "-window -rasterizer detect", false, 33554432,
         33554432, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        mGame.Write("tq5.ini", std::string("Max Memory Usage = ") + c.total +
                                   "\r\n[App]\r\nSave Game Path = " + mGame.Path() + "\r\n");
        GameEngine* game = Start(c.commandLine);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->m_SoftwareRenderer, c.software);
        EXPECT_EQ(game->m_HeapLimit, c.heap);
        EXPECT_EQ(game->m_SurfaceBudget, c.surfaces);
        EXPECT_EQ(game->m_SurfaceCacheBudget, c.cache);
        Stop();
    }
}

// "-ResTrack" switches the engine's resource tracking on: each change of place opens a block of
// its own on the tracking report, closing the one before.
TEST_F(GameRun, TheResTrackOptionTracksTheResourcesOfEveryPlace) {
    GameEngine* game = Start("-window -ResTrack");
    ASSERT_NE(game, nullptr);
    EXPECT_NE(game->m_DebugCategories & DebugCategoryBit(kDebugTrackResources), 0u);
    App* app = GetApp();
    StartNewGame();
    const ReportStream* tracking = app->mReportMgr->GetStream(kStreamResTrack);
    ASSERT_NE(tracking, nullptr);
    EXPECT_EQ(tracking->mBlockLevel, 1);
    app->mStageMgr->ReloadCurrent(GNotification());
    Pump();
    EXPECT_EQ(tracking->mBlockLevel, 1);
}

// A report header names the time block and the place once the game has them: a stream asked
// for those items writes the codes of where the player is now, ahead of the date and time.
TEST_F(GameRun, AReportHeaderNamesTheTimeBlockAndThePlaceOfTheGame) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    StartNewGame();
    const std::string block = GetTimeBlockCode(app->mStageMgr->GetTimeBlock());
    const std::string place = GetLocationCode(app->mStageMgr->GetLocation());
    ASSERT_FALSE(block.empty());
    ASSERT_FALSE(place.empty());
    ReportStream& stream = *app->mReportMgr->GetStream(app->mReportMgr->GetStreamIndex("Where"));
    stream.mAction = kReportLog;
    stream.mContent = kReportBegin | kReportContent | kReportEnd | kReportTimeblock |
                      kReportLocation | kReportDate;
    stream.SetFilename("where.log");
    ReportNamed("Where", 0, "here\n");
    FlushReportStreams();
    const std::string text = ReadWhole(ResolveLogPath("where.log"));
    const std::string head = "----- TB: '" + block + "' * Loc: '" + place + "' * ";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_NE(text.find(" -----\r\nhere\r\n\r\n"), std::string::npos) << text;
}

// The settings' "Debug" section switches the engine's diagnostics from the start: a category
// named true is on, one named false off (even one the engine starts with), and "EnableLogs"
// lets the engine write its log file. The command line's switch adds to what it says.
TEST_F(GameRun, TheSettingsDebugSectionSwitchesTheEnginesDiagnosticsAtTheStart) {
    mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() +
                               "\r\n[Debug]\r\nVentrix EnableLogs = 1\r\nVentrix ShowStats = 1"
                               "\r\nVentrix BuildAmbients = 0\r\n");
    GameEngine* game = Start("-window -ResTrack");
    ASSERT_NE(game, nullptr);
    EXPECT_NE(game->m_DebugCategories & kDebugEnableLogs, 0u);
    EXPECT_NE(game->m_DebugCategories & DebugCategoryBit(kDebugShowStats), 0u);
    EXPECT_EQ(game->m_DebugCategories & DebugCategoryBit(kDebugBuildAmbients), 0u);
    EXPECT_NE(game->m_DebugCategories & DebugCategoryBit(kDebugTrackResources), 0u);
    game->Log("the log is on\n");
    EXPECT_NE(ReadWhole(game->m_LogFile).find("the log is on"), std::string::npos)
        << game->m_LogFile;
}

TEST_F(GameRun, SkippedFramesThawTimeOnceForEveryRequest) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    game->SkipFrames(2);
    game->SkipFrames(1); // a second location change in the same window
    EXPECT_TRUE(game->IsFrozen());
    game->UpdateDisplay(game->GetGameTime(), true, true);
    game->UpdateDisplay(game->GetGameTime(), true, true);
    EXPECT_TRUE(game->IsFrozen());
    game->UpdateDisplay(game->GetGameTime(), true, true);
    EXPECT_FALSE(game->IsFrozen());
    EXPECT_EQ(game->m_FreezeCount, 0);
}

TEST_F(GameRun, GameStatesMakeAndDeleteTheirControls) {
    Start("-window");
    GameState& states = *GetApp()->mGameState;
    Layer* top = TopLayer();
    states.PushState(kPlayingActionState);
    ActionSkipper* skipper = states.GetActionSkipper();
    ASSERT_NE(skipper, nullptr);
    EXPECT_EQ(skipper->mOwner, top);
    states.PushState(kPlayingActionState);
    EXPECT_EQ(states.GetActionSkipper(), skipper);
    states.PopState(kPlayingActionState);
    EXPECT_EQ(states.GetActionSkipper(), skipper);
    states.PopState(kPlayingActionState);
    EXPECT_EQ(states.GetActionSkipper(), nullptr);
    // The idle entry at the bottom stays whatever is popped.
    states.PopState(kIdleState);
    EXPECT_EQ(states.mStateStack, std::deque<int>{kIdleState});

    states.PushState(kZelterHandsOffState);
    EXPECT_NE(states.GetHandsOff(), nullptr);
    states.PushState(kPlayingActionState); // not from idle: no skipper
    EXPECT_EQ(states.GetActionSkipper(), nullptr);
    // A holder pops its own entry, not whatever is on top.
    states.PopState(kZelterHandsOffState);
    EXPECT_EQ(states.mStateStack, (std::deque<int>{kIdleState, kPlayingActionState}));
    EXPECT_EQ(states.GetHandsOff(), nullptr);
    states.PopState(kPlayingActionState);
    EXPECT_TRUE(states.IsIdle());
}

TEST_F(GameRun, SkippingAnActionStepsTimeWithEffectsAndDialogueOffUntilItEndsOrFails) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    // The skip runs under the action manager's lock, which a started game has.
    StartNewGame();
    GameState& states = *GetApp()->mGameState;
    Recorder& recorder = Listen();
    GameSoundCategories sounds;
    sounds.EnableSoundCategories(kSoundSFX, true);
    sounds.EnableSoundCategories(kSoundDialogue, false);
    states.PushState(kPlayingActionState);
    ActionSkipper* skipper = states.GetActionSkipper();
    ASSERT_NE(skipper, nullptr);
    // The action ends after three frames of the skip.
    recorder.endActionAfter = recorder.updates + 3;
    const int before = game->GetGameTime();
    EXPECT_EQ(skipper->SkipAction(), 3);
    EXPECT_GE(game->GetGameTime() - before, 3 * ActionSkipper::kSkipStepMs);
    EXPECT_TRUE(states.IsIdle());
    EXPECT_EQ(states.GetActionSkipper(), nullptr);
    EXPECT_TRUE(sounds.IsSoundCategoryEnabled(kSoundSFX));
    EXPECT_FALSE(sounds.IsSoundCategoryEnabled(kSoundDialogue));

    // An action that never ends is given up after an hour of game time.
    recorder.endActionAfter = 0;
    states.PushState(kPlayingActionState);
    EXPECT_EQ(states.GetActionSkipper()->SkipAction(), ActionSkipper::kMaxSkipSteps);
    EXPECT_EQ(states.mStateStack, (std::deque<int>{kIdleState, kPlayingActionState}));
    // The skip key does nothing while a pause holds the clock.
    const int key = GetApp()->mInterfaceMgr->GetUITranslator()->GetKey(UIKeyType_SkipAction);
    game->FreezeTime();
    EXPECT_FALSE(states.GetActionSkipper()->OnKeyDown(key, 0));
    game->ThawTime();
    EXPECT_FALSE(states.GetActionSkipper()->OnKeyDown(key + 1, 0));
    states.PopState(kPlayingActionState);

    // A step that fails under the skip ends it with everything the skip changed put back:
    // effects and dialogue sound again, frames are drawn as before, and the action manager lets
    // go of the skip.
    sounds.EnableSoundCategories(kSoundDialogue, true);
    game->SetIncrementalRendering(true, false);
    const bool incremental = game->IsIncrementalRendering();
    states.PushState(kPlayingActionState);
    recorder.failAfter = recorder.updates + 2;
    EXPECT_THROW(states.GetActionSkipper()->SkipAction(), std::runtime_error);
    EXPECT_TRUE(sounds.IsSoundCategoryEnabled(kSoundSFX));
    EXPECT_TRUE(sounds.IsSoundCategoryEnabled(kSoundDialogue));
    EXPECT_EQ(game->IsIncrementalRendering(), incremental);
    EXPECT_FALSE(GetApp()->mActionMgr->HoldsSkipLock());
    EXPECT_FALSE(states.IsSkipping());
    states.PopState(kPlayingActionState);
}

TEST_F(GameRun, TheSkipperHooksTheCameraOverTheGameViewAndCallsTheSkipHooks) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App& app = *GetApp();
    ASSERT_NE(app.mCamera, nullptr);
    GameState& states = *app.mGameState;
    // Over the title screen the camera is not hooked, nor is the walk ended.
    int walks = 0, timerMs = 0;
    GetActionSkipHooks().finishEgoWalk = [&walks] { ++walks; };
    GetActionSkipHooks().advanceTimers = [&timerMs](int ms) { timerMs += ms; };
    states.PushState(kPlayingActionState);
    EXPECT_EQ(states.GetActionSkipper()->GetHook(), nullptr);
    states.PopState(kPlayingActionState);

    // In a started game, over the game view (the skip runs under the action manager's lock).
    StartNewGame();
    Recorder& recorder = Listen();
    states.PushState(kPlayingActionState);
    ActionSkipper* skipper = states.GetActionSkipper();
    ASSERT_NE(skipper, nullptr);
    EXPECT_EQ(skipper->GetHook(), app.mCamera);
    // Value 1029 with code 1: true lets the camera go, false takes it back; other codes nothing.
    const struct {
        int code;
        bool release;
        bool hooked;
    } messages[] = {{1, true, false}, {0, false, false}, {1, false, true}, {2, true, true}};
    for (const auto& m : messages) {
        skipper->HandleMessage(RefHolder<UIMessage>(
            new UIValueMessage(kMsgValue1029, false, UITypedValue{0, m.release ? 1 : 0}, m.code)));
        EXPECT_EQ(skipper->GetHook() != nullptr, m.hooked) << m.code << " " << m.release;
    }
    recorder.endActionAfter = recorder.updates + 2;
    EXPECT_EQ(skipper->SkipAction(), 2);
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(timerMs, 2 * ActionSkipper::kSkipStepMs);
    // A locked camera is left alone.
    app.mCamera->SetForceCameraCuts(true);
    states.PushState(kPlayingActionState);
    EXPECT_EQ(states.GetActionSkipper()->GetHook(), nullptr);
    states.PopState(kPlayingActionState);
    app.mCamera->SetForceCameraCuts(false);
    GetActionSkipHooks() = {};
}

TEST_F(GameRun, TheLanguageLetterPicksTheStringsFileAndTheLanguage) {
    const struct {
        const char* language;
        const char* file;
        int id;
    } cases[] = {{"German", "stringsG.txt", 1031},
                 {"french", "stringsF.txt", 1036},
                 {"Klingon", "stringsK.txt", 0},
                 {"English", "stringsE.txt", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Fresh();
        mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() +
                                   "\r\nLanguage = " + c.language + "\r\n");
        mGame.Write(c.file, std::string("Greeting = ") + c.file + "\r\n");
        GameEngine* game = Start("-window");
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->GetLanguageId(), c.id);
        EXPECT_EQ(game->GetString("", "Greeting"), c.file);
        Stop();
        std::remove((mGame / c.file).c_str());
    }
}

TEST_F(GameRun, TheFrameRateLineIsDrawnEveryFrameWhenAsked) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    const std::string title = plat::GetWindowText(mWindow);
    game->m_ShowFrameRate = true;
    for (int i = 0; i < 40; ++i)
        Pump();
    EXPECT_NE(plat::GetWindowText(mWindow).find(" fps, "), std::string::npos);
    game->m_ShowFrameRate = false;
    plat::SetWindowText(mWindow, title.c_str());
    Pump();
    EXPECT_EQ(plat::GetWindowText(mWindow), title);
}

TEST_F(GameRun, ADeactivationDuringTheStartIsUndoneWhenTheWindowIsActive) {
    InstallGameServices();
    GetGameServices().installer(nullptr, nullptr, "-window", plat::SW_SHOWDEFAULT);
    mWindow = CreateMainWindow(nullptr, nullptr, "-window", plat::SW_SHOWDEFAULT);
    mStarted = true;
    auto* game = dynamic_cast<GameEngine*>(GetEngine());
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsGameReady());
    // The player switched away while the game started and came back before it was ready.
    game->Deactivate(false);
    ASSERT_EQ(game->m_Inactive, 1);
    ASSERT_TRUE(game->IsFrozen());
    for (int i = 0; i < 20 && !game->IsGameReady(); ++i)
        Pump();
    ASSERT_TRUE(game->IsGameReady());
    EXPECT_EQ(game->m_Inactive, 0);
    EXPECT_FALSE(game->IsFrozen());
}

TEST_F(GameRun, AnInactiveWindowShowsNoCursorUntilItIsActiveAgain) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->IsGameReady());
    for (int i = 0; i < 10; ++i)
        Pump();
    GMouse& mouse = GMouse::Get();
    const int shown = mouse.GetShowCount();
    const GPoint at = mouse.GetMousePos();
    ASSERT_GT(shown, 0);
    ASSERT_TRUE(mouse.GetCursorRect(at).IsValid());
    // The player switches to another program: the game's cursor leaves the frame.
    plat::SendMessage(mWindow, plat::WM_ACTIVATEAPP, 0, 0);
    ASSERT_EQ(game->m_Inactive, 1);
    EXPECT_EQ(mouse.GetShowCount(), shown - 1);
    if (shown == 1) {
        EXPECT_FALSE(mouse.GetCursorRect(at).IsValid());
    }
    // Back in the game, it is drawn again.
    plat::SendMessage(mWindow, plat::WM_ACTIVATEAPP, 1, 0);
    ASSERT_EQ(game->m_Inactive, 0);
    EXPECT_EQ(mouse.GetShowCount(), shown);
    EXPECT_TRUE(mouse.GetCursorRect(at).IsValid());
}

TEST_F(GameRun, CloseTable) {
    struct Case {
        const char* what;
        bool gameLayer;
        plat::UINT message;
        plat::WPARAM wParam;
        bool closes;
        bool asks; // the quit question is on top afterwards
    };
    const Case cases[] = {
        {"close on the title screen", false, plat::WM_CLOSE, 0, true, false},
        {"Ctrl+Q on the title screen", false, plat::WM_COMMAND, App::kQuitCommand, true, false},
        {"close in the game", true, plat::WM_CLOSE, 0, false, true},
        {"Ctrl+Q in the game", true, plat::WM_COMMAND, App::kQuitCommand, false, true},
        {"an unknown command", false, plat::WM_COMMAND, 40002, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        GameEngine* game = Start("-window");
        ASSERT_NE(game, nullptr);
        if (c.gameLayer)
            GetApp()->mLayerMgr->OpenLayer(kLayerScene, 0);
        plat::PostMessage(mWindow, c.message, c.wParam, 0);
        bool quit = false;
        for (int i = 0; i < 10 && !quit; ++i)
            quit = Pump();
        EXPECT_EQ(quit, c.closes);
        if (quit) {
            EXPECT_EQ(mExitCode, 0);
        } else {
            EXPECT_EQ(GetApp()->mLayerMgr->IsLayerOnTop(kLayerConfirmQuit), c.asks);
            EXPECT_FALSE(GetApp()->mIsClosing);
        }
        Stop();
        EXPECT_EQ(GetApp(), nullptr);
    }
}

// Alt+F4 in the game, as the player's keys reach the window: the quit question comes up once
// however often the close is asked; "Y" ends the program at once with code 0, "N" takes the
// question away and the game goes on.
TEST_F(GameRun, AltF4InTheGameAsksWhetherToQuitAndTheAnswerDecides) {
    using namespace plat;
    struct Case {
        const char* what;
        int answer;
        bool quits;
    } cases[] = {{"yes", 'Y', true}, {"no", 'N', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        GameEngine* game = Start("-window");
        ASSERT_NE(game, nullptr);
        App* app = GetApp();
        ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerScene, 0));
        const std::size_t layers = app->mInterfaceMgr->GetLayerStack().size();
        const std::uint32_t t = Session().clock().Now() + 100;
        auto line = [&](int dt, UINT message, int wParam, int lParam) {
            return std::to_string(t + dt) + " " + std::to_string(message) + " " +
                   std::to_string(wParam) + " " + std::to_string(lParam) + "\n";
        };
        constexpr int kAlt = 1 << 29;
        constexpr int kUp = static_cast<int>(0xC0000000u);
        const auto altF4 = [&](int dt) {
            return line(dt, WM_SYSKEYDOWN, VK_MENU, kAlt | 1) +
                   line(dt + 10, WM_SYSKEYDOWN, VK_F4, kAlt | 1) +
                   line(dt + 20, WM_SYSKEYUP, VK_F4, kAlt | kUp | 1) +
                   line(dt + 30, WM_KEYUP, VK_MENU, kUp | 1);
        };
        std::vector<InputEvent> events;
        std::string error;
        ASSERT_TRUE(ParseInputJournal(altF4(0) + altF4(100), "input.txt", events, error)) << error;
        Session().backend().SetInputJournal(events);
        bool quit = false;
        for (int i = 0; i < 40 && Session().backend().PendingJournalEvents() > 0 && !quit; ++i)
            quit = Pump(10);
        ASSERT_FALSE(quit) << "the close ended the game without asking";
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerConfirmQuit));
        EXPECT_EQ(app->mInterfaceMgr->GetLayerStack().size(), layers + 1) << "asked twice";

        const std::uint32_t k = Session().clock().Now() + 50;
        const std::string answer = std::to_string(k) + " " + std::to_string(WM_KEYDOWN) + " " +
                                   std::to_string(c.answer) + " 1\n" + std::to_string(k + 30) +
                                   " " + std::to_string(WM_KEYUP) + " " + std::to_string(c.answer) +
                                   " " + std::to_string(kUp | 1) + "\n";
        ASSERT_TRUE(ParseInputJournal(answer, "input.txt", events, error)) << error;
        Session().backend().SetInputJournal(events);
        for (int i = 0; i < 60 && !quit; ++i)
            quit = Pump(10);
        EXPECT_EQ(quit, c.quits);
        if (quit) {
            EXPECT_EQ(mExitCode, 0);
        } else {
            EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerConfirmQuit));
            EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerScene));
        }
        Stop();
    }
}

TEST_F(GameRun, TheEyeSpriteTableLivesWhileTheGameRuns) {
    EXPECT_EQ(GetEyeSpriteTable(), nullptr);
    ASSERT_NE(Start("-window -nosfx"), nullptr);
    EXPECT_EQ(GetEyeSpriteTable(), nullptr); // the title screen: the game has not started
    GetApp()->StartGame();
    EXPECT_NE(GetEyeSpriteTable(), nullptr);
    Stop();
    EXPECT_EQ(GetEyeSpriteTable(), nullptr);
}

int gConstructed = 0;
int gOnce = 0;

TEST_F(GameRun, SavesAndLoadsBringTheEngineAndTheApplicationBack) {
    gConstructed = gOnce = 0;
    GameEngine* game = Start("-window -nosfx -vexil \"SetFlag(1)\"");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    App::AddPhaseHook(
        kPhaseConstructed, [] { ++gConstructed; }, false);
    App::AddPhaseHook(
        kPhaseInterfaceBuilt, [] { ++gOnce; }, true);
    game->SetIgnoreSceneChanged(true);
    game->EnableMouseSmoothing(true);
    app->mFastQuit = true;
    app->mGameState->PushState(kZelterHandsOffState);
    app->mGameState->PushState(kPlayingActionState);
    const std::string file = mGame / "round.tq5";
    const std::size_t reporters = G_RUNTIME_CLASS(ZBasicReporter)->GetInstances().size();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        ASSERT_TRUE(game->SaveGame(file, "round trip", binary, 0));
        EXPECT_TRUE(game->GetSaveJournal().mSuccess);
        if (!binary) {
            const std::string text = ReadWhole(file);
            EXPECT_NE(text.find("DisableSFX"), std::string::npos);
        }
        game->SetIgnoreSceneChanged(false);
        game->EnableMouseSmoothing(false);
        app->mFastQuit = false;
        app->mGameState->PopState(kPlayingActionState);
        app->mGameState->PopState(kZelterHandsOffState);
        const int constructed = gConstructed;
        ASSERT_TRUE(game->LoadGame(file));
        EXPECT_TRUE(game->GetLoadJournal().mSuccess);
        EXPECT_EQ(GetApp(), app);
        EXPECT_EQ(game->GetStartupFlags(), 8);
        EXPECT_TRUE(game->SetIgnoreSceneChanged(true));
        EXPECT_TRUE(app->mFastQuit);
        EXPECT_EQ(app->mGameState->mStateStack,
                  (std::deque<int>{kIdleState, kZelterHandsOffState, kPlayingActionState}));
        EXPECT_NE(app->mGameState->GetHandsOff(), nullptr);
        EXPECT_EQ(app->mGameState->GetActionSkipper(), nullptr); // 4 -> 1 makes none
        EXPECT_EQ(gConstructed, constructed + 1);
        EXPECT_EQ(gOnce, 1);
        // Script messages still go to the game's error file: the load keeps the game's reporter
        // and makes none of its own.
        EXPECT_NE(dynamic_cast<const VexilReporter*>(
                      &app->mVexilEngine->GetScriptEngine()->GetReporter()),
                  nullptr);
        EXPECT_EQ(G_RUNTIME_CLASS(ZBasicReporter)->GetInstances().size(), reporters);
    }
    App::ClearPhaseHooks();
}

// A grey 24-bit BMP of the size.
std::string GreyBmp(int width, int height) {
    GStringOutputStream out;
    GImageFileWriter writer(width, height, kImageBmp24, true);
    writer.Begin(out);
    const std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 0x80);
    for (int y = 0; y < height; ++y)
        writer.WriteRow(out, row.data());
    writer.End(out);
    return out.TakeData();
}

// The cursor manager's looks travel in the save: a later run whose description of a cursor
// reads otherwise shows the look the game was saved with. An older save, which held no looks,
// still loads, and the looks are then read from their files. (A save names the objects every
// run has by their serials: each run is a child of this process, made alike.)
TEST_F(GameRun, ASaveKeepsTheCursorLooksAndAnOlderSaveReadsThemFromTheirFiles) {
    const auto describe = [&](const char* hotSpot, bool fading) {
        mGame.Write("c_probe.cur", std::string("Sprite Name=c_probe\nHotspot=") + hotSpot +
                                       "\nAllow Fading=" + (fading ? "true" : "false") + "\n");
    };
    const auto probe = [] { return UIHooks().FindCursorSpec("C_Probe"); };
    const auto probes = [] {
        int count = 0;
        for (const auto& look : GetApp()->mCursorMgr->mCursorSpecs)
            count += StrEqualNoCase(look->mName.c_str(), "c_probe");
        return count;
    };
    // 0 when the run that loads the file shows the look described; else where it differs.
    const auto loadAndCheck = [&](const std::string& file, GPoint hotSpot, bool fading) {
        return InChild([&] {
            GameEngine* game = Start("-window -nosfx");
            if (game == nullptr || !game->LoadGame(file) || !game->GetLoadJournal().mSuccess)
                return 1;
            CursorSpec* look = probe();
            if (look == nullptr || !(look->mHotSpot == hotSpot) || look->mAllowFading != fading)
                return 2;
            if (look->mSequence == nullptr || !(look->mSequence->GetFrameSize(0) == GSize(8, 6)))
                return 3;
            if (probes() != 1)
                return 4;
            // Asked for again (a control asking for its cursor), the manager's look is the one.
            return GetApp()->mCursorMgr->GetCursorSpec("c_probe", true) == look ? 0 : 5;
        });
    };
    mGame.Write("c_probe.bmp", GreyBmp(8, 6));
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string file = mGame / (binary ? "looks.bin" : "looks.txt");
        describe("3,4", true);
        const int saved = InChild([&] {
            GameEngine* game = Start("-window -nosfx");
            CursorSpec* look = game != nullptr ? probe() : nullptr;
            if (look == nullptr || !(look->mHotSpot == GPoint(3, 4)))
                return 1;
            return game->SaveGame(file, "looks", binary, 0) ? 0 : 2;
        });
        ASSERT_EQ(saved, 0);
        // The description changes before the next run loads the save.
        describe("center", false);
        EXPECT_EQ(loadAndCheck(file, GPoint(3, 4), true), 0);
    }

    // A save of the application's record before it held the looks: version 8, no list.
    std::string text = ReadWhole(mGame / "looks.txt");
    const std::size_t app = text.find("[Class:App]");
    ASSERT_NE(app, std::string::npos);
    const std::size_t version = text.find("@ Version = 9", app);
    ASSERT_NE(version, std::string::npos);
    text.replace(version, 13, "@ Version = 8");
    // The list is a member block of the application's instance, up to the next block.
    const std::size_t list = text.find("\r\n[Member:App:0:mCursorSpecs]");
    ASSERT_NE(list, std::string::npos);
    const std::size_t next = text.find("\r\n[", list + 2);
    ASSERT_NE(next, std::string::npos);
    text.erase(list, next - list);
    EXPECT_EQ(text.find("mCursorSpecs"), std::string::npos);
    mGame.Write("old.txt", text);
    EXPECT_EQ(loadAndCheck(mGame / "old.txt", GPoint(4, 3), false), 0);
}

// The key table follows the player's bindings as the settings hold them when a game is loaded;
// a save leaves it alone.
TEST_F(GameRun, ALoadReadsTheKeyBindingsAgainAndASaveDoesNot) {
    GameEngine* game = Start("-window -nosfx");
    ASSERT_NE(game, nullptr);
    const UITranslator* keys = GetApp()->mInterfaceMgr->GetUITranslator();
    ASSERT_NE(keys, nullptr);
    const int before = keys->GetKey(UIKeyType_Pause);
    const int rebound = before == 'Q' ? 'Z' : 'Q';
    game->GetRegistry()->SetKeyBinding(UIKeyType_Pause, rebound);
    const std::string file = mGame / "keys.tq5";
    ASSERT_TRUE(game->SaveGame(file, "keys", false, 0));
    EXPECT_EQ(keys->GetKey(UIKeyType_Pause), before);
    ASSERT_TRUE(game->LoadGame(file));
    keys = GetApp()->mInterfaceMgr->GetUITranslator();
    EXPECT_EQ(keys->GetKey(UIKeyType_Pause), rebound);
    game->GetRegistry()->SetKeyBinding(UIKeyType_Pause, before);
}

// The game paused over its view: a load brings the pause screen back over the same view (which
// has no saved form of its own and is found again by its type), and the pop resumes the game.
TEST_F(GameRun, APausedGameLoadsPausedOverTheSameView) {
    GameEngine* game = Start("-window -nosfx");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    LayerMgr* layers = app->mLayerMgr;
    if (!layers->IsLayerOnTop(kLayerScene)) {
        ASSERT_TRUE(layers->OpenLayer(kLayerScene, 2));
    }
    Pump();
    Layer* view = layers->GetLayer(kLayerScene, false);
    ASSERT_EQ(TopLayer(), view);
    const std::string file = mGame / "paused.tq5";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        ASSERT_TRUE(layers->OpenLayer(kLayerPause, 0));
        Pump();
        const auto types = [&] {
            std::vector<int> all;
            for (const LayerStackEntry& e : app->mInterfaceMgr->GetLayerStack())
                all.push_back(layers->GetLayerType(e.mLayer));
            return all;
        };
        const std::vector<int> saved = types();
        const GRect strip = view->mTop.GetRect();
        ASSERT_FALSE(view->mTop.IsEmpty());
        ASSERT_TRUE(game->SaveGame(file, "paused", binary, 0));
        layers->CloseLayer(kLayerPause);
        Pump();
        ASSERT_TRUE(game->LoadGame(file));
        EXPECT_TRUE(game->GetLoadJournal().mSuccess);
        // The load made the view again.
        view = layers->GetLayer(kLayerScene, false);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(types(), saved);
        const auto& stack = app->mInterfaceMgr->GetLayerStack();
        ASSERT_GE(stack.size(), 2u);
        EXPECT_EQ(stack[stack.size() - 2].mLayer, view);
        EXPECT_NE(stack[stack.size() - 2].mPauseCookie, nullptr);
        EXPECT_TRUE(layers->IsLayerOnTop(kLayerPause));
        EXPECT_FALSE(view->IsActive());
        // The view's strips come back with the entry, held by the view.
        EXPECT_FALSE(view->mTop.IsEmpty());
        EXPECT_EQ(view->mTop.GetRect(), strip);
        Pump();
        layers->CloseLayer(kLayerPause);
        EXPECT_EQ(TopLayer(), view);
        EXPECT_TRUE(view->IsActive());
        Pump();
    }
}

// This run has no display services: a reset of the display must build nothing that the exit's
// shut-down would leave in the display state past the backend.
TEST_F(GameRun, ARecreateDisplayLeavesNoSurfacePastTheBackend) {
    SetDisplayServices(nullptr); // other suites of this program install them
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    game->RecreateDisplay();
    Pump();
    EXPECT_TRUE(game->m_Ready);
    EXPECT_EQ(GetDisplayState().mDirectDraw, nullptr);
    EXPECT_EQ(GetDisplayState().mPrimary, nullptr);
    EXPECT_EQ(GetDisplayState().mScreen, nullptr);
}

int CountIn(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A restart builds the display again: the engine camera the temporary save names is still the
// engine's, so the load takes it, and the save finds nothing out of place in the objects it
// writes.
TEST_F(GameRun, ARestartComesBackWhereItWas) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    GetApp()->mFastQuit = true;
    const GEngineCamera* camera = game->m_Camera.get();
    FlushReportStreams();
    const int leaves = CountIn(ReadWhole(game->m_ErrorFile), "Unexpected leaf");
    game->RequestRestart();
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_TRUE(game->IsGameReady());
    EXPECT_TRUE(game->GetLoadJournal().mSuccess);
    if (camera != nullptr) {
        EXPECT_EQ(game->m_Camera.get(), camera);
    }
    FlushReportStreams();
    const std::string errors = ReadWhole(game->m_ErrorFile);
    EXPECT_EQ(CountIn(errors, "Unexpected leaf"), leaves) << errors;
    EXPECT_TRUE(GetApp()->mFastQuit);
    EXPECT_EQ(GetApp()->mGameState->mStateStack, (std::deque<int>{kIdleState}));
    // The temporary save is gone after a good load.
    EXPECT_NE(game->GetLoadJournal().mName, "");
    EXPECT_NE(access(game->GetLoadJournal().mName.c_str(), F_OK), 0);
    // A load across a display built again takes the same way, hands off as the game was.
    GetApp()->mGameState->PushState(kZelterHandsOffState);
    ASSERT_TRUE(game->SaveGame(mGame / "across.tq5", "across", true, 0));
    game->RecreateDisplay();
    GetApp()->mFastQuit = false;
    ASSERT_TRUE(game->LoadGame(mGame / "across.tq5"));
    EXPECT_TRUE(GetApp()->mFastQuit);
    EXPECT_EQ(GetApp()->mGameState->mStateStack,
              (std::deque<int>{kIdleState, kZelterHandsOffState}));
    EXPECT_NE(GetApp()->mGameState->GetHandsOff(), nullptr);
}

// The restart goes through a temporary save, so it is refused where a save by key is: while
// the game is not at rest (hands off), and at the place that may not be saved. It goes ahead
// once neither holds.
TEST_F(GameRun, ARestartIsRefusedWhileTheGameIsBusyOrAtThePlaceNotSaved) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    StartNewGame();
    GameState& states = *GetApp()->mGameState;
    StageMgr& stages = *GetApp()->mStageMgr;
    const int location = stages.GetLocation();
    const auto restartTried = [&] {
        const std::string before = game->GetSaveJournal().mName;
        game->RequestRestart();
        for (int i = 0; i < 5; ++i)
            Pump();
        return game->GetSaveJournal().mName != before;
    };
    states.PushState(kZelterHandsOffState);
    EXPECT_FALSE(game->CanQuickSaveOrLoad(true));
    EXPECT_FALSE(restartTried()) << "hands off";
    states.PopState(kZelterHandsOffState);
    stages.mCurrentLocation = kNoSaveLocation;
    EXPECT_FALSE(game->CanQuickSaveOrLoad(true));
    EXPECT_FALSE(restartTried()) << "at location " << kNoSaveLocation;
    stages.mCurrentLocation = location;
    EXPECT_TRUE(restartTried());
    EXPECT_TRUE(game->GetLoadJournal().mSuccess);
}

// The screen size the graphics options keep starts the game, a size on the command line wins
// for its run only (the kept one stays), and the size the player chooses next takes effect at
// the restart: the screen, the game view, its camera and the layer on top all take it.
TEST_F(GameRun, TheChosenScreenSizeStartsTheGameAndTheNextOneTakesEffectAtTheRestart) {
    const char* const kKept800 = "[Engine]\r\nScreen Width = 800\r\nScreen Height = 600\r\n";
    const struct {
        const char* name;
        const char* ini;
        const char* commandLine;
        GSize start, kept, next;
    } cases[] = {
        {"nothing chosen", "", "-window", {640, 480}, {640, 480}, {800, 600}},
        {"800 x 600 chosen", kKept800, "-window", {800, 600}, {800, 600}, {640, 480}},
        {"a size on the command line",
         kKept800,
         "-window -width 640",
         {640, 480},
         {800, 600},
         {800, 600}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A settings store of its own: the restart before wrote its choice into the last one.
        GameEngine* game = StartAfresh("config" + std::to_string(++run), c.ini, c.commandLine);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(GetScreenRect(), GRect(0, 0, c.start.cx, c.start.cy));
        StartNewGame();
        Registry& settings = *game->GetRegistry();
        GDisplayMode mode = settings.GetDisplayMode();
        EXPECT_EQ(GSize(mode.mWidth, mode.mHeight), c.kept);
        // The player's choice, as the graphics bar writes it, and the restart it asks for.
        mode.mWidth = c.next.cx;
        mode.mHeight = c.next.cy;
        settings.SetDisplayMode(mode);
        game->RequestRestart();
        for (int i = 0; i < 5; ++i)
            Pump();
        ASSERT_TRUE(game->GetLoadJournal().mSuccess);
        const GRect screen(0, 0, c.next.cx, c.next.cy);
        EXPECT_EQ(GetScreenRect(), screen);
        EXPECT_EQ(game->GetViewportRect(), screen);
        ASSERT_NE(GetApp()->mCamera, nullptr);
        EXPECT_EQ(GetApp()->mCamera->GetViewRect(), screen);
        ASSERT_NE(game->m_Camera, nullptr);
        GSize view;
        game->m_Camera->GetViewSize(&view.cx, &view.cy, nullptr, nullptr, nullptr);
        EXPECT_EQ(view, c.next);
        EXPECT_EQ(TopLayer()->GetRect(), screen);
        Stop();
    }
}

// The settings say how the game shows itself: full screen or in a window, the monitor, and
// where the window stands ("Start X", "Start Y"); what the command line names outranks them.
TEST_F(GameRun, TheSettingsDisplayModeAndWindowPlaceStartTheGameUnlessTheCommandLineSaysOther) {
    const char* const kWindowAt = "[Engine]\r\nFull Screen = 0\r\nStart X = 12\r\nStart Y = 34\r\n";
    const struct {
        const char* name;
        const char* ini;
        const char* commandLine;
        bool fullScreen;
        int monitor;
        GPoint place; // the window's corner, when in a window
    } cases[] = {
        {"a window where the settings say", kWindowAt, "", false, 0, {12, 34}},
        {"full screen on the command line", kWindowAt, "-fullscreen", true, 0, {}},
        {"a place on the command line", kWindowAt, "\"-Start X\" 40", false, 0, {40, 34}},
        {"full screen and a monitor from the settings",
         "[Engine]\r\nFull Screen = 1\r\nMonitor = 2\r\n",
         "",
         true,
         2,
         {}},
        {"a window on the command line",
         "[Engine]\r\nFull Screen = 1\r\nStart Y = 50\r\n",
         "-window \"-Start X\" 20",
         false,
         0,
         {20, 50}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameEngine* game = StartAfresh("display" + std::to_string(++run), c.ini, c.commandLine);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(gFullScreen, c.fullScreen);
        EXPECT_EQ(game->m_DisplayMode.mFullScreen != 0, c.fullScreen);
        EXPECT_EQ(game->m_DisplayMode.mMonitor, c.monitor);
        if (!c.fullScreen) {
            plat::Rect window;
            plat::GetWindowRect(game->m_Window, &window);
            EXPECT_EQ(GPoint(window.left, window.top), c.place);
        }
        Stop();
    }
}

// A display the set-up had to change from the settings' choice is written back to the settings
// as the next start should ask for it: a rasterizer the machine lacks goes back to the defaults
// (the size kept), a size it cannot show to 640 x 480; a display set up as asked writes nothing.
TEST_F(GameRun, ADisplayThatFellBackIsWrittenBackToTheSettings) {
    const struct {
        const char* name;
        const char* ini;
        const char* box; // the start of the message the set-up shows, or none
        const char* rasterizer;
        int width, height;
        bool fullScreen;
    } cases[] = {
        {"no secondary card",
         "[Engine]\r\nRasterizer = secondary\r\nScreen Width = 800\r\nScreen Height = 600\r\n"
         "Full Screen = 0\r\nMonitor = 3\r\n",
         "Unable to detect a secondary 3D hardware device.", "detect", 800, 600, true},
        {"no such mode",
         "[Engine]\r\nRasterizer = software\r\nScreen Width = 1000\r\nScreen Height = 700\r\n",
         "Requested resolution of 1000x700 not supported", "software", 640, 480, true},
        {"as asked", "[Engine]\r\nRasterizer = software\r\nFull Screen = 0\r\n", nullptr, nullptr,
         0, 0, false},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameEngine* game = StartAfresh("fallback" + std::to_string(++run), c.ini, "");
        ASSERT_NE(game, nullptr);
        const auto& boxes = Session().backend().ShownBoxes();
        EXPECT_EQ(std::any_of(boxes.begin(), boxes.end(),
                              [&](const auto& box) {
                                  return c.box != nullptr && box.text.rfind(c.box, 0) == 0;
                              }),
                  c.box != nullptr);
        // What the settings store now holds, without the ini file under it.
        auto hive = std::make_unique<plat::SettingsHive>();
        ASSERT_TRUE(hive->Open(plat::UserSettingsHivePath(), false));
        const Registry stored(std::move(hive), nullptr, "");
        if (c.rasterizer == nullptr) {
            EXPECT_EQ(stored.GetStringSetting("Engine", "Rasterizer", "(none)"), "(none)");
            EXPECT_EQ(stored.GetIntSetting("Engine", "Screen Width", -1), -1);
        } else {
            EXPECT_EQ(stored.GetStringSetting("Engine", "Rasterizer", "(none)"), c.rasterizer);
            EXPECT_EQ(stored.GetIntSetting("Engine", "Screen Width", -1), c.width);
            EXPECT_EQ(stored.GetIntSetting("Engine", "Screen Height", -1), c.height);
            EXPECT_EQ(stored.GetBoolSetting("Engine", "Full Screen", !c.fullScreen), c.fullScreen);
            EXPECT_EQ(stored.GetIntSetting("Engine", "Monitor", -1), 0);
        }
        Stop();
    }
}

} // namespace

namespace {

TEST_F(GameRun, InvalidSearchPathsAreShownInOneBoxAndTheGameRuns) {
    mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() +
                               "\r\n[Resources]\r\nDefault Paths = /no/such/a;/no/such/b\r\n");
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    int shown = 0;
    for (const auto& box : Session().backend().ShownBoxes()) {
        if (box.caption != "Resource Manager Error")
            continue;
        ++shown;
        EXPECT_NE(box.text.find("The following resource paths are invalid:\n\n"),
                  std::string::npos);
        EXPECT_NE(box.text.find("/no/such/a\n/no/such/b"), std::string::npos) << box.text;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(game->IsGameReady());
}

} // namespace

namespace {

std::string gTrace;

TEST_F(GameRun, TeardownRunsItsHooksBeforeTheApplicationGoes) {
    gTrace.clear();
    Start("-window");
    ASSERT_NE(GetApp(), nullptr);
    App::AddPhaseHook(
        kPhaseTeardown, [] { gTrace += GetApp() != nullptr ? "teardown " : "late "; }, false);
    App::AddPhaseHook(
        kPhaseDestroyed,
        [] { gTrace += GetApp() != nullptr && GetApp()->mInterfaceMgr ? "destroyed " : "late "; },
        false);
    Stop();
    EXPECT_EQ(gTrace, "teardown destroyed ");
    EXPECT_EQ(GetApp(), nullptr);
    App::ClearPhaseHooks();
}

// The error log starts with the build that wrote it; the tuning file's "Scene" section gives the
// renderer the most the doubled lighting brightens a model and the blend tiles their size, and
// a tuning file without them leaves 0.8 and the tiles' own size.
TEST_F(GameRun, TheBuildLineAndTheSceneTuningComeInAtTheStart) {
    const GSize builtIn = GBlitWorkCache::GetTileSize();
    const struct {
        const char* name;
        const char* tuning;
        float light2xMax;
        GSize tile;
    } cases[] = {
        {"given", "[Scene]\r\nMax Model 2x Lighting = 0.5\r\nTile Shader Size = 32,16\r\n", 0.5f,
         GSize(32, 16)},
        {"not given", "[Game]\r\n", 0.8f, builtIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        std::string image, error;
        ASSERT_TRUE(PackMinimalCore(image, error, c.tuning)) << error;
        mGame.Write("core.vrn", image);
        render::GetRenderSettings().m_Light2xMax = 1.0f;
        GameEngine* game = Start("-window");
        ASSERT_NE(game, nullptr);
        EXPECT_FLOAT_EQ(render::GetRenderSettings().m_Light2xMax, c.light2xMax);
        EXPECT_EQ(GBlitWorkCache::GetTileSize().cx, c.tile.cx);
        EXPECT_EQ(GBlitWorkCache::GetTileSize().cy, c.tile.cy);
        FlushReportStreams();
        const std::string errors = ReadWhole(game->m_ErrorFile);
        EXPECT_NE(errors.find("Build info: " + VersionInfo().GetBuildText()), std::string::npos)
            << errors;
        Stop();
        GBlitWorkCache::SetTileSize(builtIn);
    }
}

// A hang watchdog started while the game runs writes the program's build text under its dump's
// banner, as the crash journal does.
TEST_F(GameRun, AHangDumpNamesTheProgramsBuild) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    static std::atomic<bool> sArmed{false};
    static std::atomic<int> sBeeps{0};
    sArmed = false;
    sBeeps = 0;
    const WatchdogActions saved = GetWatchdogActions();
    // The dump keys are held once a thread is registered; nothing else is pressed.
    GetWatchdogActions().keyDown = [](int key) { return sArmed && key == plat::VK_F12; };
    GetWatchdogActions().beep = [](bool) { ++sBeeps; };
    std::string journal;
    {
        HangBuddy buddy({plat::VK_F12}, {}, {}, 5);
        journal = buddy.GetJournalPath();
        buddy.RegisterThread(plat::CurrentThreadId());
        sArmed = true;
        for (int i = 0; i < 400 && sBeeps == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    GetWatchdogActions() = saved;
    ASSERT_EQ(sBeeps, 1);
    const std::string build = VersionInfo().GetBuildText();
    ASSERT_FALSE(build.empty());
    EXPECT_NE(ReadWhole(journal).find("\n** H - A - N - G ---------------------------------\n\n" +
                                      build + "\n"),
              std::string::npos)
        << journal;
}

// A script's save taken while the time-block screen shows its card is named by the time block
// the card announces, not the one the game leaves; taken in play it names the current one.
TEST_F(GameRun, AScriptSaveOverTheTimeBlockCardNamesTheCardsTimeBlock) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    StartNewGame();
    App& app = *GetApp();
    const int before = app.mStageMgr->GetTimeBlock();
    ASSERT_TRUE(app.mVexilEngine->RunCommand("InPlay", "SaveGame(\"inplay.tq5\", \"in play\");"));
    app.mStageMgr->SetLocationTime(app.mStageMgr->GetLocation(), before + 1, false,
                                   GNotification());
    Pump();
    ASSERT_TRUE(app.mLayerMgr->IsLayerInStack(kLayerTimeBlock));
    ASSERT_TRUE(app.mVexilEngine->RunCommand("OverCard", "SaveGame(\"card.tq5\", \"card\");"));
    const struct {
        const char* file;
        int timeBlock;
    } cases[] = {{"inplay.tq5", before}, {"card.tq5", before + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SaveGameHeader header;
        ASSERT_TRUE(ReadSaveHeader(mGame / c.file, header));
        EXPECT_EQ(header.mTimeBlock, c.timeBlock);
    }
}

// A save a script names without a folder or an extension is "<name>.tq5" in the save folder of
// the settings: the build's own key ("Production Save Game Path") when it names a folder that
// is there, else "Save Game Path"; loading the same name finds it there.
TEST_F(GameRun, ASaveNamedWithoutAFolderGoesToTheSettingsSaveFolder) {
    const std::string production = mGame.MakeDir("production");
    const std::string general = mGame.MakeDir("general");
    const struct {
        const char* what;
        std::string productionKey; // empty: no such line
        const std::string& folder;
    } cases[] = {
        {"the build's folder", production, production},
        {"the build's folder is not there", mGame / "missing", general},
        {"no build's folder", "", general},
    };
    int store = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        setenv("XDG_CONFIG_HOME", (mSettings / ("paths" + std::to_string(store++))).c_str(), 1);
        std::string ini = "[App]\r\n";
        if (!c.productionKey.empty())
            ini += "Production Save Game Path = " + c.productionKey + "\r\n";
        mGame.Write("tq5.ini", ini + "Save Game Path = " + general + "\r\n");
        GameEngine* game = Start("-window");
        ASSERT_NE(game, nullptr);
        StartNewGame();
        App& app = *GetApp();
        for (const std::string& folder : {production, general})
            std::filesystem::remove(folder + "/slot.tq5");
        ASSERT_TRUE(app.mVexilEngine->RunCommand("Save", "SaveGame(\"slot\", \"named\");"));
        EXPECT_EQ(plat::NativePath(game->GetSaveJournal().mName), c.folder + "/slot.tq5");
        EXPECT_TRUE(IsSaveFile(c.folder + "/slot.tq5"));
        const std::string& other = &c.folder == &production ? general : production;
        EXPECT_FALSE(std::filesystem::exists(other + "/slot.tq5"));
        ASSERT_TRUE(game->LoadGame("slot")) << Session().backend().ShownBoxes().size();
        EXPECT_EQ(plat::NativePath(game->GetLoadJournal().mName), c.folder + "/slot.tq5");
        Stop();
    }
}

// What each teardown step stops is stopped by the time the teardown hooks run: the stage is
// gone, the action's lock is off, the script timer an action waits on is deleted, the camera's
// controllers are popped and the report streams' files are closed.
std::string gTeardownState;

TEST_F(GameRun, TeardownStopsWhatTheGameRunsBeforeItsHooks) {
    gTeardownState.clear();
    // A track that plays on for ever.
    const WaveFormat format;
    const std::vector<std::uint8_t> wave = MakeWave(format, MakeTone(format, 440, 22050, 0.5));
    mGame.Write("rain.wav", std::string(wave.begin(), wave.end()));
    mGame.Write("rain.stk", "[sound]\nName=rain.wav\nRepeat=-1\n");
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    StartNewGame();
    App& app = *GetApp();
    // The track started, and a wait that holds the action.
    ASSERT_TRUE(app.mActionMgr->ExecuteVexilCommand(
        "PlaySoundTrack(\"rain\"); wait SetTimerMs(600000);", false, nullptr));
    for (int i = 0; i < 3; ++i)
        Pump();
    ASSERT_FALSE(app.mSoundTrackMgr->GetRunningTracks().empty());
    ASSERT_TRUE(app.mActionMgr->HoldsActionLock());
    ASSERT_FALSE(app.mGenerics->GetTimers().empty());
    ASSERT_GT(app.mCamera->GetControllerCount(), 0u);
    Report(kStreamSeriousError, 0, "a line before the end");
    ASSERT_TRUE(app.mReportMgr->GetStream(kStreamSeriousError)->IsFileOpen());
    App::AddPhaseHook(
        kPhaseTeardown,
        [] {
            App& a = *GetApp();
            const auto flag = [](const char* name, bool on) {
                gTeardownState += std::string(name) + (on ? "=1 " : "=0 ");
            };
            flag("stage", HasStage());
            flag("records", !a.mAnimator->GetRecords().empty());
            flag("controllers", a.mCamera->GetControllerCount() != 0);
            flag("tracks", !a.mSoundTrackMgr->GetRunningTracks().empty());
            flag("timers", !a.mGenerics->GetTimers().empty());
            flag("lock", a.mActionMgr->HoldsActionLock());
            flag("idle", a.mGameState->IsIdle());
            flag("log", a.mReportMgr->GetStream(kStreamSeriousError)->IsFileOpen());
        },
        true);
    Stop();
    EXPECT_EQ(gTeardownState, "stage=0 records=0 controllers=0 tracks=0 timers=0 lock=0 idle=1 "
                              "log=0 ");
    App::ClearPhaseHooks();
}

} // namespace

namespace {

TEST_F(GameRun, ASaveDiskBelowTenMegabytesStopsTheStart) {
    const std::string guard = "tq5-test-run-" + std::to_string(getpid());
    const char* const oldGuard = GetAppHooks().mutexName;
    GetAppHooks().mutexName = guard.c_str();
    const struct {
        std::uint64_t bytes;
        bool stops;
    } cases[] = {{10380902, true}, {10485760, false}}; // 9.9 MB and 10.0 MB
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Fresh();
        plat::SetDiskFreeQuery([&c](const std::string&, std::uint64_t& bytes) {
            bytes = c.bytes;
            return true;
        });
        if (c.stops) {
            InstallGameServices();
            EXPECT_EQ(WinMain(nullptr, nullptr, "-window", plat::SW_SHOWDEFAULT), kResultFatal);
            gReportingUnhandled = false;
            ASSERT_FALSE(Session().backend().ShownBoxes().empty());
            const std::string& text = Session().backend().ShownBoxes().back().text;
            EXPECT_NE(text.find("is nearly full"), std::string::npos);
            // The folder as the system names it: no Windows separator after it.
            EXPECT_EQ(text.find('\\'), std::string::npos) << text;
            EXPECT_EQ(text.find("/, is"), std::string::npos) << text;
        } else {
            GameEngine* game = Start("-window");
            ASSERT_NE(game, nullptr);
            EXPECT_TRUE(game->IsGameReady());
        }
        plat::SetDiskFreeQuery(nullptr);
    }
    GetAppHooks().mutexName = oldGuard;
}

} // namespace

namespace {
// A waited animation or movie that cannot play goes on at once, so the script reaches its end.
TEST_F(GameRun, AVexilTextWaitingOnAMissingAnimationAndMovieQuitsByItself) {
    const std::string line =
        JoinCommandLine({"-window", "-nosfx", "-vexil",
                         "wait StartAnimation(\"none\"); wait PlayFullScreenMovie(\"none\"); "
                         "QuitGame();"});
    // A program of its own, as the player starts it (the missing movie is said once per run).
    const int code = InChild([&] {
        const bool quit = StartAndPumpUntilQuit(line);
        Stop();
        return quit ? mExitCode : 100;
    });
    EXPECT_EQ(code, 0);
}

// A movie that cannot play is said in the words of the player's strings file.
TEST_F(GameRun, AMissingMovieIsSaidInThePlayersLanguage) {
    mGame.Write("tq5.ini",
                "[App]\r\nSave Game Path = " + mGame.Path() + "\r\nLanguage = German\r\n");
    mGame.Write("stringsG.txt", "5004 = Der Film %s fehlt.\r\n");
    const std::string line = JoinCommandLine(
        {"-window", "-nosfx", "-vexil", "wait PlayFullScreenMovie(\"weg\"); QuitGame();"});
    // A program of its own: the missing movie is said once per run.
    const int code = InChild([&] {
        const bool quit = StartAndPumpUntilQuit(line);
        int said = 0;
        for (const auto& box : Session().backend().ShownBoxes())
            said += box.text == "Der Film weg fehlt." ? 1 : 0;
        Stop();
        return quit && said == 1 ? 0 : 100 + said;
    });
    EXPECT_EQ(code, 0);
}

// The developer console played as a recorded session of keys: the console key (Shift+Ctrl+`)
// makes it and puts it over the game showing the build, and pressed again hides it. (The
// typing session itself is the console's own test: this game draws no glyphs headless.)
TEST_F(GameRun, TheConsoleKeyShowsTheConsoleOverTheGameAndHidesItAgain) {
    // The console's pictures: its two fonts, the default font and its backdrop.
    for (const char* name : {"f_mconsole_display", "f_mconsole_command", FontMgr::kDefaultFont}) {
        fonttools::FontLayout layout;
        layout.name = name;
        layout.cellHeight = 9;
        layout.ascent = 7;
        for (int c : {'a', ' ', '(', ')'}) {
            fonttools::Glyph g;
            g.code = static_cast<unsigned char>(c);
            g.width = 4;
            for (int i = 0; i < g.width * layout.cellHeight; ++i)
                g.coverage.push_back(i % g.width < 3 ? 255 : 0);
            layout.glyphs.push_back(g);
        }
        fonttools::FontFiles files;
        std::string error;
        ASSERT_TRUE(fonttools::BuildFont(layout, files, error)) << error;
        mGame.Write(std::string(name) + ".fon", files.description);
        mGame.Write(std::string(name) + ".bmp", files.bitmap);
    }
    mGame.Write("minisnaky.bmp", OnePixelBitmap());
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    using namespace plat;
    std::uint32_t t = Session().clock().Now() + 100;
    std::string journal;
    auto event = [&](UINT message, int key) {
        journal += std::to_string(t += 10) + " " + std::to_string(message) + " " +
                   std::to_string(key) + " 0\n";
    };
    auto consoleKey = [&] {
        event(WM_KEYDOWN, VK_SHIFT);
        event(WM_KEYDOWN, VK_CONTROL);
        event(WM_KEYDOWN, VK_OEM_3);
        event(WM_KEYUP, VK_OEM_3);
        event(WM_KEYUP, VK_CONTROL);
        event(WM_KEYUP, VK_SHIFT);
    };
    auto play = [&] {
        std::vector<InputEvent> events;
        std::string error;
        ASSERT_TRUE(ParseInputJournal(journal, "input.txt", events, error)) << error;
        journal.clear();
        Session().backend().SetInputJournal(events);
        for (int i = 0; i < 50 && Session().backend().PendingJournalEvents() > 0; ++i)
            Pump(10);
        Pump(10);
    };
    // Ctrl+` alone is no console key.
    event(WM_KEYDOWN, VK_CONTROL);
    event(WM_KEYDOWN, VK_OEM_3);
    event(WM_KEYUP, VK_OEM_3);
    event(WM_KEYUP, VK_CONTROL);
    play();
    App* app = GetApp();
    EXPECT_EQ(app->mMiniConsole, nullptr);
    consoleKey();
    play();
    ASSERT_NE(app->mMiniConsole, nullptr);
    MiniConsole& console = *app->mMiniConsole;
    Layer* global = app->mInterfaceMgr->GetGlobalLayer();
    EXPECT_TRUE(console.IsVisible());
    EXPECT_EQ(global->GetChildren().GetAt(0), &console);
    EXPECT_EQ(console.GetDisplay()->GetText().rfind("tq5 v", 0), 0u);

    consoleKey();
    play();
    EXPECT_EQ(app->mMiniConsole, &console);
    EXPECT_FALSE(console.IsVisible());
    EXPECT_FALSE(global->HasChild(&console));
    consoleKey();
    play();
    EXPECT_EQ(global->GetChildren().GetAt(0), &console);
}

} // namespace

// Skipping a movie leaves none of its picture behind: the screen goes black before the layer
// under it is drawn again.
TEST_F(GameRun, TheMovieSkipKeyBlacksTheScreen) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "the ffmpeg program is not installed";
    ASSERT_TRUE(MakeTestMovie(mGame.Path() + "/intro.avi", QuarterScreenMovie()));
    GameEngine* game = Start("");
    ASSERT_NE(game, nullptr);
    LayerMgr* layers = GetApp()->mLayerMgr;
    auto* movie = dynamic_cast<MovieLayer*>(layers->GetLayer(kLayerMovie, true));
    ASSERT_NE(movie, nullptr);
    movie->PlayMovie("intro.avi", nullptr, true, false, false);
    ASSERT_TRUE(layers->IsLayerOnTop(kLayerMovie));
    ASSERT_NE(movie->GetMovie(), nullptr);
    Pump();
    game->FillScreenRects(0xFFFFFF, nullptr, 0);
    auto pixel = [](int x, int y) {
        plat::Surface& s = *GetDisplayState().mScreen;
        const plat::SurfaceMemory m = s.Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    };
    ASSERT_NE(pixel(5, 5), 0);
    GetApp()->mInterfaceMgr->OnChar(27, 0);
    EXPECT_FALSE(layers->IsLayerOnTop(kLayerMovie));
    // Away from the pointer, which shows again at the centre.
    for (const GPoint p : {GPoint(5, 5), GPoint(160, 400), GPoint(630, 470)})
        EXPECT_EQ(pixel(p.x, p.y), 0) << p.x << "," << p.y;
}
