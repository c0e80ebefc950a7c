#pragma once
// The data a benchmark's game starts from: a CORE archive of its own, made by the packing tool
// in a temporary directory that is the current directory and the settings' home while it lives.
#include "app/screens/screen_services.h"
#include "app/world/game/game_engine.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_setup.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/os/message_queue.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"
#include "platform/os/window_registry.h"
#include "tests/support/minimal_core.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <memory>
#include <string>

// The game's data: the least CORE archive, so the engine starts and shows its start screen.
class GameData {
public:
    GameData()
        : mOldDirectory(plat::CurrentDirectory()), mOldConfig(plat::GetEnv("XDG_CONFIG_HOME")) {
        std::string image;
        if (!PackMinimalCore(image, mError))
            return;
        mDir.Write("core.vrn", image);
        setenv("XDG_CONFIG_HOME", (mDir / "config").c_str(), 1);
        if (!plat::ChangeDirectory(mDir.Path()))
            mError = "cannot change to " + mDir.Path();
    }
    ~GameData() {
        plat::ChangeDirectory(mOldDirectory);
        if (mOldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
    }
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // Empty when the data is in place.
    const std::string& Error() const { return mError; }

private:
    TempDir mDir;
    std::string mOldDirectory, mOldConfig, mError;
};

// Starts the game on the headless backend from nothing (no classes, windows, messages or exit
// objects) and pumps until it is active; the window, or null when it did not become active.
// With a display the screen is built, so the interface draws into it.
inline plat::HWND StartHeadlessGame(bool withDisplay) {
    DiscardExitObjects();
    plat::ResetWindows();
    plat::ResetMessageQueue();
    plat::SetBackend(std::make_unique<plat::headless::HeadlessBackend>());
    if (withDisplay)
        InstallDisplayServices();
    InstallGameServices();
    plat::HWND window = CreateMainWindow(nullptr, nullptr, "", plat::SW_SHOWDEFAULT);
    int code = 0;
    for (int i = 0; i < 4 && GetEngine() && GetEngine()->m_Inactive; ++i)
        PumpStep(window, code);
    return GetEngine() && !GetEngine()->m_Inactive ? window : nullptr;
}

inline void StopHeadlessGame() {
    ShutdownEngine();
    DiscardExitObjects();
    plat::ResetWindows();
}
