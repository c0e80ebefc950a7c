#pragma once
// The demo game run headless from its own CORE archive on the virtual clock: the program's
// window and engine started as the entry point does, frames stepped by virtual time.
#include "app/actions/action_mgr.h"
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/time_blocks.h"
#include "app/anim/animator.h"
#include "app/anim/game_model.h"
#include "app/screens/time_block_layer.h"
#include "app/ui/button.h"
#include "app/ui/layer_mgr.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/script/generics.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/viewport.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/runtime_class.h"
#include "engine/core/win_main.h"
#include "engine/display/display_setup.h"
#include "engine/render/animation.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_hooks.h"
#include "engine/render/scene_ops.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/triangle_raster.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_mgr.h"
#include "main/program_services.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/display/device3d.h"
#include "platform/os/message_queue.h"
#include "platform/os/process_paths.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

// Whether a beam across the point, a little above the floor, meets the actor's figure first.
inline bool ABeamAcrossMeets(Ventrix& engine, const Actor& actor, const GVector3& point) {
    std::uint32_t model = actor.mHandle, picked = 0;
    GVector3 hit;
    return render::PickModel(engine, &picked, &model, 1, point + GVector3(-100, 30, 0),
                             point + GVector3(100, 30, 0), &hit) == actor.mHandle;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new game started as the title starts one, played on until its first place is there: the
// first time block's card has no buttons, so the player waits out its four seconds (each frame
// `frame` moves the clock on). False when the place never came.
inline bool PlayIntoANewGame(App& app, const std::function<void()>& frame) {
    app.mStageMgr->StartNewGame(GNotification());
    for (int i = 0; i < 400 && (app.mLayerMgr->IsLayerInStack(kLayerTimeBlock) || !HasStage() ||
                                Scene::mpCurrentScene == nullptr);
         ++i)
        frame();
    return HasStage() && Scene::mpCurrentScene != nullptr;
}

// Whether the time-block screen is on top with its card waiting for the player's continue.
inline bool TheCardWaitsForContinue(App& app) {
    const auto* screen =
        dynamic_cast<const TimeBlockLayer*>(app.mLayerMgr->GetLayer(kLayerTimeBlock, false));
    return screen != nullptr && app.mLayerMgr->IsLayerOnTop(kLayerTimeBlock) &&
           screen->mShowTimeblock && !screen->mpButtons.empty() &&
           screen->mpButtons[0]->IsVisible();
}

// A frame, after which a card that waits for the player is passed as the player passes it: "C"
// pressed and let go through the window's messages.
inline void FramePressingContinue(App& app, const std::function<void()>& frame) {
    frame();
    if (!TheCardWaitsForContinue(app))
        return;
    if (GameEngine* game = GetGameEngine()) {
        plat::PostMessage(game->m_Window, plat::WM_KEYDOWN, 'C', 0);
        plat::PostMessage(game->m_Window, plat::WM_KEYUP, 'C', 0);
    }
}

// From the cellar of a new game to the storeroom in the afternoon, past the time-block screens
// (the afternoon's card passed with "C"); Madame Roux there, or null when the storeroom's stage
// never came.
inline Actor* GoToTheStoreroom(App& app, const std::function<void()>& frame) {
    int room = 0, afternoon = 0;
    if (!FindLocationByCode("dmo", room) || !FindTimeBlockByCode("202p", afternoon) ||
        !PlayIntoANewGame(app, frame))
        return nullptr;
    app.mStageMgr->SetLocationTime(room, afternoon, false, GNotification());
    for (int i = 0; i < 1500 && (app.mStageMgr->GetLocation() != room || !HasStage() ||
                                 app.mLayerMgr->IsLayerInStack(kLayerTimeBlock));
         ++i)
        FramePressingContinue(app, frame);
    if (app.mStageMgr->GetLocation() != room || Scene::mpCurrentScene == nullptr)
        return nullptr;
    return app.mAnimator->FindActorByNoun(NounTable::GetId("LANDLADY"));
}

// The objects registered now that a save would carry and that are not kept for the whole run,
// counted by class: what a program leaves of these after it ended, nothing frees, and every
// program this process starts later (a forked one too) carries into its saves.
inline std::map<std::string, std::size_t> SavedLeftovers() {
    std::map<std::string, std::size_t> left;
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next)
        for (const auto& [object, record] : cls->GetInstances())
            if (record.mKind != kInstanceCore && record.mKind != kInstanceGhost)
                ++left[cls->m_Name];
    return left;
}

// The view the game's camera shows now, as a room angle (what a sprite view renders).
inline CameraAngleSpec CurrentRoomView(GameEngine& game) {
    const render::GCamera& camera = render::GetCamera(game);
    return CameraAngleSpec(camera.GetHorizAngle(), camera.GetVertAngle(), camera.GetTargetPos(),
                           camera.GetViewDist(), camera.GetFov(), kCameraRoom);
}

class DemoRoomRun : public ::testing::Test {
protected:
    void SetUp() override {
        mLeftBefore = SavedLeftovers();
        plat::audio::GetHeadlessAudioConfig().Reset();
        plat::audio::SetOutputKind(plat::audio::OutputKind::Headless);
        mOldDirectory = plat::CurrentDirectory();
        mOldConfig = plat::GetEnv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", (mSettings / "config").c_str(), 1);
        const std::string archive = ReadBytes(TQ5_DEMO_ARCHIVE);
        ASSERT_FALSE(archive.empty()) << "the demo's archive is not built: " << TQ5_DEMO_ARCHIVE;
        mGame.Write("core.vrn", archive);
        // Saves go to this test's directory.
        mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() + "\r\n");
        ASSERT_TRUE(plat::ChangeDirectory(mGame.Path()));
    }
    void TearDown() override {
        Stop();
        std::string grown;
        for (const auto& [name, count] : SavedLeftovers())
            if (count > mLeftBefore[name])
                grown += " " + name + " (" + std::to_string(count - mLeftBefore[name]) + ")";
        EXPECT_EQ(grown, "") << "the ended program left these registered, owned by nobody";
        plat::ChangeDirectory(mOldDirectory);
        if (mOldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
        SetGameServices({});
        plat::SetDevice3DFactory(nullptr);
        plat::audio::SetOutputKind(plat::audio::OutputKind::Automatic);
        render::RenderHooks().device3D = false;
    }

    // Starts the program's window and engine as the entry point does.
    // The demo with the player's "Camera Glide" setting on.
    GameEngine* StartGliding() {
        mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() +
                                   "\r\n[Engine]\r\nCamera Glide = 1\r\n");
        return Start("-window -room");
    }

    // The demo with the player's "Captions" setting on.
    GameEngine* StartWithCaptions() {
        mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() +
                                   "\r\n[Engine]\r\nCaptions = 1\r\n");
        return Start("-window -room");
    }

    // The demo with captions on (started with the command line), in the storeroom in the
    // afternoon, at rest and on the screen; null when the storeroom never came.
    GameEngine* StartInTheStoreroom(const char* commandLine = "-window") {
        mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() +
                                   "\r\n[Engine]\r\nCaptions = 1\r\n");
        GameEngine* game = Start(commandLine);
        if (game == nullptr || GoToTheStoreroom(*GetApp(), [&] { Frame(*game, 20); }) == nullptr)
            return nullptr;
        SettleActions(*game);
        UntilDrawn(*game);
        return game;
    }

    // Frames until the current room's view has drawn the room at least once. Until then the
    // screen still shows what came before it (the time block's card), and no model of the room
    // has a rectangle on the screen for a click to find.
    void UntilDrawn(GameEngine& game) {
        for (int i = 0; i < 50 && Scene::mpCurrentScene != nullptr &&
                        Scene::mpCurrentScene->mpViewport != nullptr &&
                        Scene::mpCurrentScene->mpViewport->mFrame == 0;
             ++i)
            Frame(game, 20);
    }

    // A new game taken straight to the place at the time block (by their codes), at rest; the
    // game in `game`, and its ego, or null when the place never came.
    Actor* StartInPlace(const char* location, const char* block, GameEngine*& game) {
        game = Start("-window");
        int place = 0, time = 0;
        if (game == nullptr || !FindLocationByCode(location, place) ||
            !FindTimeBlockByCode(block, time))
            return nullptr;
        App& app = *GetApp();
        if (!NewGame(*game))
            return nullptr;
        app.mStageMgr->SetLocationTime(place, time, false, GNotification());
        for (int i = 0; i < 1500 && (app.mStageMgr->GetLocation() != place || !HasStage() ||
                                     Scene::mpCurrentScene == nullptr ||
                                     app.mLayerMgr->IsLayerInStack(kLayerTimeBlock));
             ++i)
            FramePressingContinue(app, [&] { Frame(*game, 20); });
        SettleActions(*game);
        if (app.mStageMgr->GetLocation() != place || Scene::mpCurrentScene == nullptr)
            return nullptr;
        return Scene::mpCurrentScene->GetSceneData()->GetEgo();
    }

    // A new game, past its first time block's card, in its first place; false when the place
    // never came. The card's wait is waited in quarter seconds.
    bool NewGame(GameEngine& game) {
        return PlayIntoANewGame(*GetApp(), [&] { Frame(game, 250); });
    }

    GameEngine* Start(const char* commandLine) {
        InstallProgramServices();
        InstallSoundService(); // as the program: no start-up sound
        GetGameServices().installer(nullptr, nullptr, commandLine, plat::SW_SHOWDEFAULT);
        const plat::HWND window =
            CreateMainWindow(nullptr, nullptr, commandLine, plat::SW_SHOWDEFAULT);
        mStarted = true;
        auto* game = dynamic_cast<GameEngine*>(GetEngine());
        // Frames run once the window's activation has come through the queue.
        int code = 0;
        for (int i = 0; game != nullptr && game->m_Inactive != 0 && i < 20; ++i)
            PumpStep(window, code);
        return game;
    }
    void Stop() {
        if (!mStarted)
            return;
        mStarted = false;
        ShutdownEngine();
        RunExitObjects();
    }

    // The message boxes shown so far, for failure output.
    std::string Boxes() {
        std::string text;
        for (const auto& box : session.backend().ShownBoxes())
            text += box.text + "\n";
        return text;
    }

    // One frame after `ms` of virtual time; the sound thread takes its steps first.
    void Frame(GameEngine& game, int ms) {
        session.clock().Advance(static_cast<std::uint32_t>(ms));
        if (auto* sounds = dynamic_cast<GDirectSoundMgr*>(game.m_SoundMgr.get()))
            sounds->GetUpdateThread().WaitForSteps(2);
        int code = 0;
        PumpStep(game.m_Window, code);
    }

    // Frames until the action and whatever a script waits on have ended (40 s at most): an
    // approach walk and a spoken line together outlast a few seconds.
    void SettleActions(GameEngine& game) {
        App* app = GetApp();
        for (int i = 0; i < 2000 && (app->mActionMgr->GetState() != ActionMgr::kIdle ||
                                     app->mGenerics->GetWaiter().mAction != nullptr);
             ++i)
            Frame(game, 20);
    }

    // A point of the window where the pick finds the actor, within the rectangle it was drawn
    // in; none while it is off the screen (or the room not yet drawn).
    std::optional<GPoint> PointOn(GameEngine& game, const Actor& actor) {
        Scene* scene = Scene::mpCurrentScene;
        const auto* model = dynamic_cast<GameModel*>(render::GetModel(game, actor.mHandle));
        if (scene == nullptr || scene->mpViewport == nullptr || model == nullptr)
            return std::nullopt;
        const GRect drawn = model->GetLastDrawnRect();
        for (int y = (drawn.top + drawn.bottom) / 2; y > drawn.top; y -= 4)
            for (int x = drawn.left + 1; x < drawn.right; x += 2) {
                std::string name, second;
                GVector3 hit;
                if (scene->mpViewport->Pick(GPoint(x, y), name, second, hit) ==
                        Viewport::kPickModel &&
                    name == actor.mName)
                    return GPoint(x, y);
            }
        return std::nullopt;
    }

    // A Ctrl-click at the point, with the mouse and the Ctrl key as the player presses them,
    // through the window's messages; one frame after.
    void CtrlClick(GameEngine& game, GPoint at) {
        plat::PostMessage(game.m_Window, plat::WM_KEYDOWN, plat::VK_CONTROL, 0);
        Press(game, at, plat::MK_CONTROL);
        plat::PostMessage(game.m_Window, plat::WM_KEYUP, plat::VK_CONTROL, 0);
        Frame(game, 20);
    }
    // A plain click at the point through the window's messages; one frame after.
    void Click(GameEngine& game, GPoint at) {
        Press(game, at, 0);
        Frame(game, 20);
    }

private:
    // The mouse moved to the point, its left button pressed and let go there, with the keys
    // held (MK_ flags).
    static void Press(GameEngine& game, GPoint at, plat::WPARAM held) {
        const plat::LPARAM point = (static_cast<plat::LPARAM>(at.y) << 16) | at.x;
        plat::PostMessage(game.m_Window, plat::WM_MOUSEMOVE, held, point);
        plat::PostMessage(game.m_Window, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON | held, point);
        plat::PostMessage(game.m_Window, plat::WM_LBUTTONUP, held, point);
    }

protected:
    HeadlessSession session;
    TempDir mSettings, mGame;
    std::string mOldDirectory, mOldConfig;
    // What was left registered before the test, by class (see SavedLeftovers).
    std::map<std::string, std::size_t> mLeftBefore;
    bool mStarted = false;
};
