#pragma once
// The stage's way into the script engine: the conditions of the scene files and the programs
// a stage leaves behind. Without a script engine the conditions are not met and there is
// nothing to release.
#include <vector>

class ParentControl;

struct StageScriptHooks {
    // False when the expression has no value.
    bool (*evaluateInt)(const char* expression, int& value) = [](const char*, int&) {
        return false;
    };
    // Releases every program bound to a layer outside keep.
    void (*releaseProgramsByLayer)(const std::vector<ParentControl*>& keep) =
        [](const std::vector<ParentControl*>&) {};
};

// Null restores the hooks of no script engine.
void SetStageScriptHooks(const StageScriptHooks* hooks);
const StageScriptHooks& GetStageScriptHooks();
