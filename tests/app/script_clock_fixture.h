#pragma once
// An application on a headless display whose clock the test steps one millisecond at a time:
// each step posts the notifications that are due, delivers them and sends the frame's update
// through the interface manager, as the game loop does. Game files come from a temporary
// directory.
#include "app/screens/screen_services.h"
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_dir.h"

#include <functional>
#include <memory>

class ScriptClockTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        Start(kRasterDetect, 640, 480, false);
        mFiles.AddSearchPathEntry(PathFileMgr::kMainList, mDir.Path().c_str(), 0,
                                  PathFileMgr::kUnindexed, false);
        mFiles.RebuildSearchPaths();
        mSavedFiles = gFileMgr;
        gFileMgr = &mFiles;
        InstallScreens();
        app = std::make_unique<App>(nullptr, nullptr);
        app->BuildInterface();
        ui = app->mInterfaceMgr;
    }
    void TearDown() override {
        app.reset();
        gFileMgr = mSavedFiles;
        DisplayTest::TearDown();
    }
    // Runs `ms` frames one millisecond apart; `beforeFrame` runs at the start of each.
    void Run(int ms, const std::function<void()>& beforeFrame = nullptr) {
        for (int i = 0; i < ms; ++i) {
            session.clock().Advance(1);
            if (beforeFrame)
                beforeFrame();
            engine->DeliverNotifications();
            ui->DispatchMessage(CreateTimeMessage(kMsgUpdate, engine->GetGameTime()));
        }
    }
    int PausingTime() const { return ui->GetPausingGlobalLayer()->GetTime(); }

    TempDir mDir;
    PathFileMgr mFiles;
    GFileMgr* mSavedFiles = nullptr;
    std::unique_ptr<App> app;
    InterfaceMgr* ui = nullptr;
};
