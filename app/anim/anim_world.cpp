/*
 * Keeps the installed animation world in a hook slot for GetAnimWorld.
 */
#include "app/anim/anim_world.h"

#include "engine/core/hook_slot.h"

void InstallAnimWorld(AnimWorld* world) {
    HookSlot<AnimWorld>::Install(world);
}

AnimWorld& GetAnimWorld() {
    return HookSlot<AnimWorld>::Get();
}
