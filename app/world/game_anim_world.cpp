#include "app/world/game_anim_world.h"

#include "app/world/app.h"

bool GameAnimWorld::HasApp() {
    return GetApp() != nullptr;
}

Animator* GameAnimWorld::GetAnimator() {
    App* app = GetApp();
    return app != nullptr ? app->mAnimator : nullptr;
}
