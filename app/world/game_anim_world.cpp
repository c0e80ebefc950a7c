#include "app/world/game_anim_world.h"

#include "app/world/app.h"
#include "app/world/sound_track_mgr.h"

bool GameAnimWorld::HasApp() {
    return GetApp() != nullptr;
}

Animator* GameAnimWorld::GetAnimator() {
    App* app = GetApp();
    return app != nullptr ? app->mAnimator : nullptr;
}

AnimSoundTracks* GameAnimWorld::GetSoundTrackMgr() {
    return ::GetSoundTrackMgr();
}
