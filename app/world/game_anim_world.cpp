/*
 * Answers the animation code's questions about the running game from the App, giving null or false
 * without one, and reads the movie time from the movie layer while that is on top.
 */
#include "app/world/game_anim_world.h"

#include "app/ui/layer_mgr.h"
#include "app/ui/movie_layer.h"
#include "app/world/app.h"
#include "app/world/sound_track_mgr.h"

#include <algorithm>
#include <climits>
#include <cstdint>

bool GameAnimWorld::HasApp() {
    return GetApp() != nullptr;
}

Animator* GameAnimWorld::GetAnimator() {
    App* app = GetApp();
    return app != nullptr ? app->mAnimator : nullptr;
}

AnimSoundTracks* GameAnimWorld::GetSoundTrackMgr() {
    // The leading :: picks the global function; without it the method would call itself.
    return ::GetSoundTrackMgr();
}

bool GameAnimWorld::GetMoviePosition(int& ms) {
    App* app = GetApp();
    if (app == nullptr || app->mLayerMgr == nullptr || !app->mLayerMgr->IsLayerOnTop(kLayerMovie))
        return false;
    auto* layer = dynamic_cast<MovieLayer*>(app->mLayerMgr->GetLayer(kLayerMovie, false));
    if (layer == nullptr || layer->GetMovie() == nullptr)
        return false;
    std::uint32_t position = 0;
    float part = 0.0f;
    layer->GetMoviePosition(position, part);
    // Clamped, as a larger position could turn negative.
    ms = static_cast<int>(std::min<std::uint32_t>(position, INT_MAX));
    return true;
}
