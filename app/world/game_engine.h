#pragma once
// The game's engine object. For now it holds only what the engine's start-up and frame loop
// need of the game: its files, its first start-up message, the pre-filter of window messages
// (input is held back until the game is ready or while the clock is frozen; closing asks the
// game), and empty hooks where the game's managers will act.
#include "engine/core/report_host.h"
#include "engine/core/ventrix.h"

#include <memory>

class ReportMgr;

class GameEngine : public Ventrix {
public:
    // The user message the game posts itself to start once the engine is ready.
    static constexpr plat::UINT kStartupMessage = 0x0400 + 1;

    GameEngine();
    ~GameEngine() override;

    bool IsGameReady() const { return mGameReady; }

    void Notify(int code) override;
    void Reserved() override {}
    void OnChar(plat::WPARAM, plat::LPARAM) override {}
    void OnPause() override {}
    void Redraw() override {}
    void OnStartup() override {}
    void LoadDisplaySettings() override;
    void OnKeyDown(plat::WPARAM, plat::LPARAM) override {}
    void OnKeyUp(plat::WPARAM, plat::LPARAM) override {}
    void OnLButtonDown(GPoint) override {}
    void OnLButtonUp(GPoint) override {}
    void OnMButtonDown(GPoint) override {}
    void OnMButtonUp(GPoint) override {}
    void OnMouseMove(GPoint) override {}
    void OnAppDeactivate() override {}
    void OnFinalShutdown() override {}
    void OnPreInit() override;
    void OnRButtonDown(GPoint) override {}
    void OnRButtonUp(GPoint) override {}
    void OnAppActivate() override {}
    void OnShutdown() override {}
    bool OnSysChar(plat::WPARAM, plat::LPARAM) override { return false; }
    bool OnSysKeyDown(plat::WPARAM, plat::LPARAM) override { return false; }
    bool OnSysKeyUp(plat::WPARAM, plat::LPARAM) override { return false; }
    void OnResume() override {}
    // Until the game's screens exist: the start screen, filled and titled, each frame.
    void OnFrame(int gameTime) override;
    void OnInit() override;
    int PreTranslateMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;

    // The report streams, made at pre-initialisation once the error file is known; reports
    // reach them while the game is ready.
    std::unique_ptr<ReportMgr> mReportMgr;

private:
    class Reports : public ReportHost {
    public:
        explicit Reports(GameEngine& game) : mGame(game) {}
        ReportMgr* GetReadyReportMgr() override;

    private:
        GameEngine& mGame;
    };

    bool mGameReady = false;
    Reports mReports{*this};
};

// The game's entries for the engine: the hook installer (display options of the command line:
// "-window", "-fullscreen"), the engine factory and the window title.
void InstallGameServices();
