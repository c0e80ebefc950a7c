/*
 * Starts the "autoexec" script and then runs an optional command text, both on the global layer;
 * the engine's own start passes an empty text, so only "autoexec" runs there.
 */
#include "app/world/game/game_scripts.h"

#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/script/vexil_engine.h"
#include "engine/core/parent_control.h"

void RunStartupScripts(VexilEngine& vexil, ParentControl* globalLayer,
                       const std::string& startupText) {
    const int autoexec = vexil.LoadProgram("autoexec");
    if (autoexec != -1) {
        // The earlier setting is kept and put back, since it may already have been off.
        const bool printInfos = vexil.GetPrintInfos();
        vexil.SetPrintInfos(false);
        vexil.StartFunction(autoexec, nullptr, nullptr, globalLayer);
        vexil.SetPrintInfos(printInfos);
    }
    if (!startupText.empty())
        vexil.RunCommand("Startup", startupText.c_str(), nullptr, globalLayer);
}

void GameEngine::StartScripts() {
    if (mApp && mApp->mVexilEngine)
        RunStartupScripts(*mApp->mVexilEngine, mApp->mInterfaceMgr->GetGlobalLayer(),
                          std::string());
}
