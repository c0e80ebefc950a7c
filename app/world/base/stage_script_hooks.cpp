#include "app/world/base/stage_script_hooks.h"

namespace {
const StageScriptHooks kNoScripts;
const StageScriptHooks* gHooks = &kNoScripts;
} // namespace

void SetStageScriptHooks(const StageScriptHooks* hooks) {
    gHooks = hooks != nullptr ? hooks : &kNoScripts;
}

const StageScriptHooks& GetStageScriptHooks() {
    return *gHooks;
}
