#include "app/world/base/world_roots.h"

#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"

namespace {
const WorldRoots kNoRoots;
const WorldRoots* gRoots = &kNoRoots;
} // namespace

void SetWorldRoots(const WorldRoots* roots) {
    gRoots = roots != nullptr ? roots : &kNoRoots;
}

const WorldRoots& GetWorldRoots() {
    return *gRoots;
}

bool HasStageMgr() {
    return gRoots->stageMgr() != nullptr;
}

bool HasStage() {
    return gRoots->stage() != nullptr;
}

bool HasAnimator() {
    return gRoots->animator() != nullptr;
}

SoundTrackMgr* GetSoundTrackMgr() {
    return gRoots->soundTrackMgr();
}

Animator* GetAnimator() {
    return gRoots->animator();
}

StageMgr* GetStageMgr() {
    return gRoots->stageMgr();
}

Layer* GetGameLayer() {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr ? layers->GetLayer(kLayerScene, true) : nullptr;
}

Layer* GetMovieLayer() {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr ? layers->GetLayer(kLayerMovie, false) : nullptr;
}
