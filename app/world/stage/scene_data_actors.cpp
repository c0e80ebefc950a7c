// The scene's actors: built from their records, dressed from the stage manager's characters,
// walking in the scene's walk world and updated by the animator.
#include "app/actors/actor.h"
#include "app/actors/character_info.h"
#include "app/actors/face_info.h"
#include "app/actors/model_walk_figure.h"
#include "app/anim/animator.h"
#include "app/ui/layer.h"
#include "app/world/base/world_roots.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_walk_world.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/triggers.h"
#include "engine/core/ref_holder.h"
#include "engine/core/ventrix.h"

#include <algorithm>

namespace {

RefHolder<CharacterInfo> FindCharacter(const std::string& name) {
    StageMgr* stages = GetStageMgr();
    return stages != nullptr ? stages->GetCharacterInfo(name) : RefHolder<CharacterInfo>();
}

int CurrentTimeBlock() {
    StageMgr* stages = GetStageMgr();
    return stages != nullptr ? stages->GetTimeBlock() : 0;
}

// The clock the animator updates actors with.
int AnimatorTime() {
    if (!HasAnimator())
        return 0;
    auto* layer = dynamic_cast<Layer*>(GetAnimator()->GetGameLayer());
    return layer != nullptr ? layer->GetTime() : 0;
}

} // namespace

void SceneData::InitActor(Actor& actor, bool loaded) {
    if (!mWalkWorld)
        LoadCollision();
    const RefHolder<CharacterInfo> info = FindCharacter(actor.mName);
    std::unique_ptr<WalkFigure> figure;
    Ventrix* engine = GetEngine();
    // Without its character the actor stands: its walk requests arrive at once.
    if (engine != nullptr && actor.mHandle != 0 && info.Get() != nullptr) {
        auto walker =
            std::make_unique<ModelWalkFigure>(*engine, actor.mHandle, *info, mCurScene, mFloorName);
        // The feet find the floor model also while it is hidden.
        walker->SetFloorRay(
            [this](const GVector3& from, const GVector3& to, const char* model, GVector3& hit,
                   std::string& name) { return RayTestModel(from, to, model, hit, name); });
        figure = std::move(walker);
    }
    if (loaded) {
        // The character's record is not in the save; the clothes the actor wears are.
        const std::string clothes = actor.mClothesAnm;
        actor.SetupCharacter(info.Get(), CurrentTimeBlock());
        actor.mClothesAnm = clothes;
        actor.OnGameLoaded(mWalkWorld.get(), std::move(figure));
    } else {
        actor.SetupCharacter(info.Get(), CurrentTimeBlock());
        actor.Init(mWalkWorld.get(), std::move(figure), AnimatorTime(), false);
    }
    // The face is made again on loading too: saves do not hold it.
    if (StageMgr* stages = GetStageMgr())
        actor.SetupFace(stages->GetFaceInfo(actor.mName), info.Get());
    if (actor.mType == ModelObject::kTypePlayer)
        mWalkWorld->SetEgo(&actor);
    if (HasAnimator())
        GetAnimator()->AddActor(&actor);
    // The animations the actor's own autoscripts play are read with them, and their mood,
    // glance and face events name the actor: it must be known, face and all, by then.
    if (!loaded)
        actor.MakeFidgets();
}

void SceneData::RebuildFaces() {
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr)
        return;
    for (ModelObject* object : mActors)
        if (auto* actor = dynamic_cast<Actor*>(object))
            actor->RebuildFace(stages->GetFaceInfo(actor->mName),
                               FindCharacter(actor->mName).Get());
}

ModelObject* SceneData::AddActor(const SifActor& record) {
    const auto sameNoun = [&](const ModelObject* o) { return o->mNoun == record.noun; };
    if (std::any_of(mActors.begin(), mActors.end(), sameNoun))
        return nullptr;
    auto* actor = new Actor(record.ToModelDesc(), mCurScene);
    mActors.push_back(actor);
    if (std::none_of(mActorRecords.begin(), mActorRecords.end(),
                     [&](const SifActor& a) { return a.noun == record.noun; }))
        mActorRecords.push_back(record);
    actor->mInitIdleFidget = record.idle;
    actor->mInitTalkFidget = record.talk;
    actor->mInitListenFidget = record.listen;
    InitActor(*actor, false);
    if (const Position* p = FindPosition(record.posLabel);
        p != nullptr && actor->mpWalkerMgr != nullptr)
        actor->mpWalkerMgr->SetPosition(p->mPosition, p->mHeading);
    return actor;
}

void SceneData::OnGameLoaded() {
    // A save of this build brought the map back as scripts left it; an older one, or one whose
    // map did not read back, names the map's file.
    if (mWalkWorld == nullptr || (HasBoundaryMap() && mWalkWorld->GetCollision() == nullptr))
        LoadCollision();
    if (HasAnimator())
        GetAnimator()->RemoveActors();
    for (ModelObject* o : mActors)
        if (auto* actor = dynamic_cast<Actor*>(o))
            InitActor(*actor, true);
}

Actor* SceneData::GetEgo() const {
    for (ModelObject* o : mActors)
        if (o->mType == ModelObject::kTypePlayer)
            return dynamic_cast<Actor*>(o);
    return nullptr;
}

void SceneData::ForgetActors() {
    if (!HasAnimator() || mActors.empty())
        return;
    // A scene kept aside must not empty the current scene's list.
    Animator* animator = GetAnimator();
    const bool listed = std::any_of(mActors.begin(), mActors.end(), [&](ModelObject* o) {
        return animator->FindActorByNoun(o->mNoun) == o;
    });
    if (listed)
        animator->RemoveActors();
}

void SceneData::RemoveActors() {
    ForgetActors();
    for (ModelObject* o : mActors)
        if (auto* actor = dynamic_cast<Actor*>(o))
            actor->StopAll();
    for (ModelObject* o : mActors)
        delete o;
    mActors.clear();
    mActorRecords.clear();
}
