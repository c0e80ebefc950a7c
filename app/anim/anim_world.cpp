#include "app/anim/anim_world.h"

namespace {
AnimWorld gEmptyWorld;
AnimWorld* gWorld = &gEmptyWorld;
} // namespace

void InstallAnimWorld(AnimWorld* world) {
    gWorld = world != nullptr ? world : &gEmptyWorld;
}

AnimWorld& GetAnimWorld() {
    return *gWorld;
}
