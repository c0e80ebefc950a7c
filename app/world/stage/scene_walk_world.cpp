/*
 * Answers what walkers ask about the scene they stand in, drawing on the scene's data, the
 * animator, the engine and the game host. It holds the collision map, which arrives either from
 * the boundary map's file or from a loaded save; both ways hook it so that a change can make the
 * walkers plan again. It also remembers the trigger the ego last stood in, which the two trigger
 * methods at the end compare against. Many questions have a fallback answer for when the engine,
 * camera or animator is absent.
 */
#include "app/world/stage/scene_walk_world.h"

#include "app/actions/action_mgr.h"
#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/actors/camera_view.h"
#include "app/anim/animator.h"
#include "app/world/base/game_host.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/triggers.h"
#include "engine/core/random.h"
#include "engine/core/string_utils.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"
#include "engine/render/morph.h"
#include "engine/render/scene_ops.h"

#include <algorithm>

SceneWalkWorld::SceneWalkWorld(SceneData& scene) : mScene(scene) {}

void SceneWalkWorld::LoadBoundaryMap() {
    // The old map goes first, so a scene without a map name, or a failed load, leaves null here
    // rather than the previous map.
    mCollision.reset();
    if (!mScene.HasBoundaryMap())
        return;
    // The scene's data saves the map as its member, with what scripts did to it.
    auto map = std::make_unique<Collision>();
    if (!map->LoadBoundaryMap(mScene.mBoundaryMapName, mScene.mBoundWorldSize,
                              mScene.mBoundWorldOffset))
        return;
    mCollision = std::move(map);
    HookReplan();
}

void SceneWalkWorld::AdoptLoadedMap(std::unique_ptr<Collision> map, const Trigger* lastTrigger) {
    // A map object that holds no map counts as none. GetCollision then returns null, which makes
    // SceneData::OnGameLoaded read the map's file if the scene names one.
    mCollision = map != nullptr && map->HasMap() ? std::move(map) : nullptr;
    if (mCollision != nullptr)
        HookReplan();
    // Restored so that an ego saved while standing in a trigger does not set it off again on its
    // first move.
    mLastTrigger = lastTrigger;
}

void SceneWalkWorld::HookReplan() {
    // The hook belongs to the map object, so a newly installed map needs it set again. The actors
    // are collected when it runs, not now, so those added or removed later are handled correctly.
    mCollision->SetReplanHook([this] {
        for (Actor* actor : GetActors()) {
            if (actor->mpWalkerMgr != nullptr) {
                actor->mpWalkerMgr->Replan();
            }
        }
    });
}

Collision* SceneWalkWorld::GetCollision() {
    return mCollision.get();
}

std::vector<Actor*> SceneWalkWorld::GetActors() {
    std::vector<Actor*> actors;
    for (ModelObject* o : mScene.mActors) {
        if (auto* actor = dynamic_cast<Actor*>(o)) {
            actors.push_back(actor);
        }
    }
    return actors;
}

void SceneWalkWorld::SendStateMessage(int code) {
    SendUIMessage(CreateStateMessage(code));
}

void SceneWalkWorld::StopActorAnimations(Actor& actor) {
    Ventrix* engine = GetEngine();
    if (!HasAnimator() || engine == nullptr) {
        return;
    }
    // Its waiters go on: a stopped fidget's script hears the end of its animation.
    GetAnimator()->StopAnimationOfModel(actor, 0xFFFF, true);
    // A fidget stopped in the middle of its animation blends to that animation's end; the
    // walk's own blend takes the models from here.
    render::GModel* model = actor.mHandle != 0 ? render::GetModel(*engine, actor.mHandle) : nullptr;
    // Without a model the loop does not run at all. Only playing morphs whose source animation has
    // an action for this model are stopped; those of other models go on.
    for (int i = 0; model != nullptr && i < engine->m_Morphs.GetCount(); ++i) {
        auto* morph = dynamic_cast<render::GMorph*>(engine->m_Morphs.GetAt(i));
        if (morph != nullptr && morph->IsPlaying() && morph->GetSource() != nullptr &&
            morph->GetSource()->FindModelAction(model) != nullptr) {
            morph->Stop(true);
        }
    }
}

int SceneWalkWorld::AnimFramesLeft(Actor& actor) {
    Ventrix* engine = GetEngine();
    const AnimRecord* record = HasAnimator() ? GetAnimator()->FindAnimRecord(actor) : nullptr;
    // A morph record reports zero, as does an actor with no animation.
    if (record == nullptr || record->mbIsMorph || engine == nullptr) {
        return 0;
    }
    int frames = 0;
    const int frame = render::GetAnimationFrame(*engine, record->mHandle, &frames);
    // Frames count from 0: at frame 10 of 30, 30 - 1 - 10 = 19 are left, and at frame 29 none. The
    // clamp keeps a frame past the end, or a count left at 0, from going negative.
    return std::max(frames - 1 - frame, 0);
}

int SceneWalkWorld::Random() {
    return GRandom::Global().Next();
}

bool SceneWalkWorld::FindPosition(const std::string& name, GVector3& point, float& heading) {
    const Position* p = mScene.FindPosition(name);
    if (p == nullptr) {
        // On failure point and heading keep the caller's values.
        return false;
    }
    point = p->mPosition;
    heading = p->mHeading;
    return true;
}

bool SceneWalkWorld::FindRegion(const std::string& name, GFloatRect& rect) {
    const GFloatRect* r = mScene.mRegions != nullptr ? mScene.mRegions->Find(name) : nullptr;
    if (r == nullptr) {
        return false;
    }
    rect = *r;
    return true;
}

bool SceneWalkWorld::GetModelBox(const ModelObject& model, GBox& box) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr) {
        return false;
    }
    if (model.mHandle != 0) {
        box = render::GetModelBounds(*engine, model.mHandle);
    } else {
        // A model of the scene's own geometry takes the scene's box of that name.
        render::GetSceneModelBounds(*engine, model.mSceneHandle, model.mName.c_str(), box.pmin,
                                    box.pmax);
    }
    return true;
}

ModelObject* SceneWalkWorld::FindModelByNoun(int noun) {
    return mScene.FindModelByNoun(noun);
}

bool SceneWalkWorld::IsInsideCameraBounds(const GVector3& eye) {
    Camera* camera = GetWorldRoots().camera();
    // Without a camera there are no bounds to leave, so the point counts as inside.
    return camera == nullptr || camera->IsInsideBoundaries(eye);
}

bool SceneWalkWorld::CanSee(const GVector3& eye, const GVector3& point, const char* modelName) {
    if (GetEngine() == nullptr || mScene.mCurScene == 0)
        return false;
    GVector3 hit;
    std::string name;
    // The ray is tested against the whole scene, not one model. The point is seen when nothing is
    // hit, or when the model hit is the target itself, its name compared without regard to case.
    return !mScene.RayTestModel(eye, point, nullptr, hit, name) ||
           (modelName != nullptr && StrEqualNoCase(name.c_str(), modelName));
}

const FloorData* SceneWalkWorld::GetFloorData() {
    return HasStageMgr() ? &GetStageMgr()->GetFloorData() : nullptr;
}

bool SceneWalkWorld::IsSkipping() {
    return GetGameHost().IsSkipping();
}

bool SceneWalkWorld::IsInAction() {
    return GetGameHost().IsInAction();
}

bool SceneWalkWorld::AllowsFidgets() {
    return !GetGameHost().IsPlayingMovie();
}

bool SceneWalkWorld::IsInView(const GVector3& centre, float radius) {
    Ventrix* engine = GetEngine();
    return engine == nullptr || IsSphereInCameraView(*engine, centre, radius);
}

// The action's script waits on the walker's hands-off notification, so the game stays in an
// action (the player's hands off) until the walk lets it go.
void SceneWalkWorld::KeepHandsOff(Actor& actor) {
    ActionMgr* actions = GetActionMgr();
    const std::string name = NounTable::GetName(actor.mNoun);
    // The name goes between quotes in the command below, so one containing a quote would end the
    // string early; no wait is started for it.
    if (actions == nullptr || name.empty() || name.find('"') != std::string::npos)
        return;
    actions->ExecuteVexilCommand("wait HandsOffWalker(\"" + name + "\")", false, nullptr);
}

Trigger* SceneWalkWorld::FindTrigger(const GVector3& position) const {
    return mScene.mTriggers != nullptr ? mScene.mTriggers->FindAt(position) : nullptr;
}

void SceneWalkWorld::OnEgoMoved(Actor& ego, const GVector3& position) {
    if (!IsEgo(ego))
        return;
    Trigger* trigger = FindTrigger(position);
    // Fires on entry only: moving from none to A notifies A, staying in A sends nothing, and A to
    // B notifies B. Leaving stores null, so coming back to A notifies it again.
    if (trigger != nullptr && trigger != mLastTrigger)
        GNotification(trigger, 1).Send();
    mLastTrigger = trigger;
}

// Makes the same test as OnEgoMoved but neither notifies nor remembers, so a position can be tried
// before the ego moves there.
bool SceneWalkWorld::EntersTrigger(Actor& ego, const GVector3& position) {
    const Trigger* trigger = IsEgo(ego) ? FindTrigger(position) : nullptr;
    return trigger != nullptr && trigger != mLastTrigger;
}
