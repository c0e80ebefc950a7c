#pragma once
// The demo game run in-process on the headless backend from the demo's own archive, a new game
// started and a few frames played; a benchmark then takes the room it needs. Any failure is
// kept as a text, so the benchmark can skip with it.
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/script/generics.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/win_main.h"
#include "engine/render/render_hooks.h"
#include "main/program_services.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/display/device3d.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class DemoGame {
public:
    DemoGame() : mOldDirectory(plat::CurrentDirectory()) {
        plat::audio::GetHeadlessAudioConfig().Reset();
        plat::audio::SetOutputKind(plat::audio::OutputKind::Headless);
        setenv("XDG_CONFIG_HOME", (mDir / "config").c_str(), 1);
        std::ifstream in(TQ5_DEMO_ARCHIVE, std::ios::binary);
        const std::string archive((std::istreambuf_iterator<char>(in)), {});
        if (archive.empty()) {
            mError = std::string("the demo's archive is not built: ") + TQ5_DEMO_ARCHIVE;
            return;
        }
        mDir.Write("core.vrn", archive);
        plat::ChangeDirectory(mDir.Path());
        InstallProgramServices();
        InstallSoundService(); // as the program: no start-up sound
        const char* commandLine = "-window";
        GetGameServices().installer(nullptr, nullptr, commandLine, plat::SW_SHOWDEFAULT);
        const plat::HWND window =
            CreateMainWindow(nullptr, nullptr, commandLine, plat::SW_SHOWDEFAULT);
        mStarted = true;
        mGame = dynamic_cast<GameEngine*>(GetEngine());
        int code = 0;
        for (int i = 0; mGame != nullptr && mGame->m_Inactive != 0 && i < 20; ++i)
            PumpStep(window, code);
        App* app = GetApp();
        if (mGame == nullptr || app == nullptr) {
            mError = "the game did not start";
            return;
        }
        // A new game shows its first card for a few seconds before the cellar is built.
        app->mStageMgr->StartNewGame(GNotification());
        for (int i = 0; i < 500 && Scene::mpCurrentScene == nullptr; ++i)
            Frames(1);
        Frames(20);
    }
    ~DemoGame() {
        if (mStarted) {
            ShutdownEngine();
            RunExitObjects();
        }
        plat::ChangeDirectory(mOldDirectory);
        SetGameServices({});
        plat::SetDevice3DFactory(nullptr);
        plat::audio::SetOutputKind(plat::audio::OutputKind::Automatic);
        render::RenderHooks().device3D = false;
    }
    DemoGame(const DemoGame&) = delete;
    DemoGame& operator=(const DemoGame&) = delete;

    const std::string& Error() const { return mError; }
    void Fail(const std::string& error) { mError = error; }
    GameEngine& Engine() { return *mGame; }
    // Frames of 20 ms of the headless clock.
    void Frames(int count) {
        for (int i = 0; i < count && mGame != nullptr; ++i) {
            mSession.clock().Advance(20);
            int code = 0;
            PumpStep(mGame->m_Window, code);
        }
    }
    // The console's way to a room: its code, forced.
    void Warp(const char* code) {
        if (mError.empty())
            GetApp()->mGenerics->WarpCommand(nullptr, code, true);
        Frames(40);
    }

private:
    HeadlessSession mSession;
    TempDir mDir;
    std::string mOldDirectory, mError;
    GameEngine* mGame = nullptr;
    bool mStarted = false;
};
