/*
 * Keeps the one host that the world code asks in a hook slot.
 */
#include "app/world/base/game_host.h"

#include "engine/core/hook_slot.h"

void InstallGameHost(GameHost* host) {
    HookSlot<GameHost>::Install(host);
}

GameHost& GetGameHost() {
    return HookSlot<GameHost>::Get();
}
