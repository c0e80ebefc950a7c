#include "app/world/game_scripts.h"

#include "app/world/game_engine.h"
#include "app/world/generics.h"
#include "app/world/vexil_engine.h"
#include "engine/core/parent_control.h"
#include "engine/core/runtime_class.h"

void RunStartupScripts(VexilEngine& vexil, ParentControl* globalLayer,
                       const std::string& startupText) {
    const int autoexec = vexil.LoadProgram("autoexec");
    if (autoexec != -1) {
        const bool printInfos = vexil.GetPrintInfos();
        vexil.SetPrintInfos(false);
        vexil.StartFunction(autoexec, nullptr, nullptr, globalLayer);
        vexil.SetPrintInfos(printInfos);
    }
    if (!startupText.empty())
        vexil.RunCommand("Startup", startupText.c_str(), nullptr, globalLayer);
}

void GameEngine::StartScripts() {
    mScriptLayer = std::make_unique<ParentControl>();
    mScriptLayer->Activate();
    mGenerics = std::make_unique<Generics>();
    mVexilEngine = std::make_unique<VexilEngine>(*mGenerics);
    mGenerics->SetVexilEngine(mVexilEngine.get());
    // Until the application object owns the script side, it lives for the whole run like the
    // game's files: a save finds it again by its serial instead of making another.
    for (GInstanceRecord* record :
         {ParentControl::sRuntimeClass.FindInstance(mScriptLayer.get()),
          VexilEngine::sRuntimeClass.FindInstance(mVexilEngine.get())})
        if (record)
            record->mKind = kInstanceCore;
    RunStartupScripts(*mVexilEngine, mScriptLayer.get(), GetStartupVexil());
}

void GameEngine::StopScripts() {
    // Scripts leave their layer as the facade goes; the commands outlive the facade.
    mVexilEngine.reset();
    mGenerics.reset();
    mScriptLayer.reset();
}
