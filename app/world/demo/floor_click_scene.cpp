/*
 * Turns a click on the current stage's floor into a script call. HandleCustomClick accepts the
 * stage's floor name, in any letter case, or a name IsFloorClick knows, and then has the action
 * manager run kFunction from kScriptFile. The runtime class builds instances through
 * MakeLangolierScene, and the constructors and destructor keep its instance list in step.
 */
#include "app/world/demo/floor_click_scene.h"

#include "app/actions/action_mgr.h"
#include "app/world/stage/stage.h"
#include "engine/core/string_utils.h"

namespace {
GRuntimeClass* const kFloorClickSceneBases[] = {&Scene::sRuntimeClass};

void* MakeLangolierScene() {
    return new LangolierScene(Control::LoadPath{});
}
} // namespace

GRuntimeClass LangolierScene::sRuntimeClass("LangolierScene", 1, sizeof(LangolierScene),
                                            GRuntimeClass::kDefaultOrder, &MakeLangolierScene,
                                            nullptr, nullptr, 1, kFloorClickSceneBases,
                                            &DeleteInstance<LangolierScene>);

LangolierScene::LangolierScene() {
    sRuntimeClass.AddInstance(this);
}

LangolierScene::LangolierScene(LoadPath path) : Scene(path) {
    sRuntimeClass.AddInstance(this);
}

LangolierScene::~LangolierScene() {
    sRuntimeClass.RemoveInstance(this);
}

bool LangolierScene::HandleCustomClick(GPoint, int, const std::string& name, const GVector3&) {
    Stage* stage = Stage::mpCurrentStage;
    if (stage == nullptr || name.empty() ||
        !(EqualNoCase(name, stage->GetFloorName()) || IsFloorClick(name)))
        return false;
    if (ActionMgr* actions = GetActionMgr())
        actions->ExecuteCallVexil(kScriptFile, kFunction, false, nullptr);
    // The click counts as handled even without an action manager.
    return true;
}
