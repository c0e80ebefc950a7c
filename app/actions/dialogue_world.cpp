/*
 * Both functions go through one hook slot, so installing replaces the world for all callers.
 */
#include "app/actions/dialogue_world.h"

#include "engine/core/hook_slot.h"

void SetDialogueWorld(DialogueWorld* world) {
    HookSlot<DialogueWorld>::Install(world);
}

DialogueWorld& GetDialogueWorld() {
    return HookSlot<DialogueWorld>::Get();
}
