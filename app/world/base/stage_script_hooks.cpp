/*
 * Keeps the table in a hook slot of const type, so readers cannot change its entries.
 */
#include "app/world/base/stage_script_hooks.h"

#include "engine/core/hook_slot.h"

void SetStageScriptHooks(const StageScriptHooks* hooks) {
    HookSlot<const StageScriptHooks>::Install(hooks);
}

const StageScriptHooks& GetStageScriptHooks() {
    return HookSlot<const StageScriptHooks>::Get();
}
