/*
 * Wraps the installed table's entries in plain functions: the Has tests compare the answer with
 * null, and the getters pass it on, null included. The two layer getters bypass the table and ask
 * the layer manager instead.
 */
#include "app/world/base/world_roots.h"

#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "engine/core/hook_slot.h"

void SetWorldRoots(const WorldRoots* roots) {
    HookSlot<const WorldRoots>::Install(roots);
}

const WorldRoots& GetWorldRoots() {
    return HookSlot<const WorldRoots>::Get();
}

bool HasStageMgr() {
    return GetWorldRoots().stageMgr() != nullptr;
}

bool HasStage() {
    return GetWorldRoots().stage() != nullptr;
}

bool HasAnimator() {
    return GetWorldRoots().animator() != nullptr;
}

SoundTrackMgr* GetSoundTrackMgr() {
    return GetWorldRoots().soundTrackMgr();
}

Animator* GetAnimator() {
    return GetWorldRoots().animator();
}

StageMgr* GetStageMgr() {
    return GetWorldRoots().stageMgr();
}

Camera* GetCamera() {
    return GetWorldRoots().camera();
}

CameraAngleMgr* GetCameraAngleMgr() {
    return GetWorldRoots().cameraAngleMgr();
}

FlagMgr* GetFlagMgr() {
    return GetWorldRoots().flagMgr();
}

Layer* GetGameLayer() {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr ? layers->GetLayer(kLayerScene, true) : nullptr;
}

// Passes false where GetGameLayer passes true, so asking does not make the layer, and the answer
// can be null even with a layer manager.
Layer* GetMovieLayer() {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr ? layers->GetLayer(kLayerMovie, false) : nullptr;
}
