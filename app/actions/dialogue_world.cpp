#include "app/actions/dialogue_world.h"

namespace {
DialogueWorld gQuiet;
DialogueWorld* gWorld = &gQuiet;
} // namespace

void SetDialogueWorld(DialogueWorld* world) {
    gWorld = world != nullptr ? world : &gQuiet;
}

DialogueWorld& GetDialogueWorld() {
    return *gWorld;
}
