// Script commands on who the ego is, where actors stand and are, how often the ego has been
// somewhere, and the actors' fidgets.
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/anim/animator.h"
#include "app/anim/model_object.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/script/generics_cast.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_walk_world.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/triggers.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"

#include <cmath>
#include <string>

namespace {
// The row of the flag manager's table of actor locations; places are kept for actors that
// are not in the scene too, so the noun alone decides.
bool ActorRow(const char* name, int& row) {
    // The row is meaningful only when this returns true: it is 0 on an early failure, which could
    // also be a real row.
    int noun = 0;
    row = 0;
    // The tests depend on their order: the name must be non-empty before it is looked up, Lookup
    // fills `noun`, noun 0 is refused, and only then is the row asked for.
    return name != nullptr && *name != '\0' && NounTable::Lookup(name, noun) && noun != 0 &&
           GetActorIndex(noun, row);
}

// An empty code is location 0 (offstage).
bool LocationOf(const char* code, int& location) {
    // A null code counts as empty, so both give true with location 0; SetActorOffstage relies on
    // this by passing "". A code that is not found, or whose number is not positive, gives false.
    location = 0;
    if (code == nullptr || *code == '\0')
        return true;
    return FindLocationByCode(code, location) && location > 0;
}

// A location the ego's visits are counted for (never 0), with the flag manager keeping them.
bool Visited(const char* code, FlagMgr*& flags, int& location) {
    // LocationOf takes an empty code for location 0, so the last test is what turns offstage away
    // here. `flags` can be null when this returns false; callers use it only after true.
    flags = GetFlagMgr();
    location = 0;
    return flags != nullptr && code != nullptr && LocationOf(code, location) && location != 0;
}

// Without a stage manager this is 0, the same number LocationOf gives for offstage.
int CurrentLocation() {
    StageMgr* stages = GetStageMgr();
    return stages != nullptr ? stages->GetLocation() : 0;
}

int CurrentTimeBlock() {
    StageMgr* stages = GetStageMgr();
    return stages != nullptr ? stages->GetTimeBlock() : 0;
}

// Hands the player's role to `actor`. The old ego is found before any type changes and is made an
// ordinary actor before the new one becomes the player, so the two never hold the role together.
// The walk world and the stage manager are then told of the change.
void MakeEgo(Actor& actor) {
    Actor* old = cast::FindEgo();
    if (old == &actor)
        return;
    if (old != nullptr)
        old->mType = ModelObject::kTypeActor;
    actor.mType = ModelObject::kTypePlayer;
    // The cast gives null for an actor in no world or in another kind of world, and the step is
    // then left out.
    if (auto* world = dynamic_cast<SceneWalkWorld*>(actor.GetWorld()))
        world->SetEgo(&actor);
    if (StageMgr* stages = GetStageMgr()) {
        // The noun is stored first, so that whatever OnEgoChanged does finds the new ego in place.
        stages->mEgo = actor.mNoun;
        stages->OnEgoChanged();
    }
}

// The animator's next (or previous) actor after the ego, round the list.
int StepEgo(bool forward) {
    Animator* animator = GetAnimator();
    Actor* ego = cast::FindEgo();
    if (animator == nullptr || ego == nullptr)
        return 1;
    // When the ego is the only actor, the step round the list comes back to it; that gives 1 and
    // changes nothing.
    Actor* next = forward ? animator->NextActor(ego) : animator->PrevActor(ego);
    if (next == nullptr || next == ego)
        return 1;
    MakeEgo(*next);
    return 0;
}

// Measures on the ground, in x and z only, so height plays no part. The comparison is strict: an
// actor 3 away in x and 4 in z is at distance 5, which is near for a limit of 6 but not for 5, and
// a limit of 0 is never met. An unknown actor or position, or a negative limit, returns 1 with the
// result 0.
int Near(int preload, int* result, const char* actorName, const char* positionName, float distance,
         bool walking) {
    *result = 0;
    // A preload pass is answered with 1 before any lookup, so neither the actor nor the position
    // has to exist yet.
    if (preload) {
        *result = 1;
        return 0;
    }
    Actor* actor = cast::FindActor(actorName);
    GVector3 point;
    float heading = 0.0f;
    if (actor == nullptr || distance < 0.0f ||
        !cast::FindPosition(*actor, positionName, point, heading))
        return 1;
    GVector3 at = actor->GetWalkerPosition();
    // A walking actor is measured from where it is going. With no walker manager, or no
    // destination reported by it, `at` stays the place where the actor is now.
    if (walking && actor->GetWalkerMgr() != nullptr) {
        GVector3 destination;
        float destHeading = 0.0f;
        if (actor->GetWalkerMgr()->GetDestination(destination, destHeading))
            at = destination;
    }
    *result = std::hypot(at.x - point.x, at.z - point.z) < distance ? 1 : 0;
    return 0;
}
} // namespace

// The pointer handed out leads into mReturnText, which GetCurrentVexilName and
// GetCurrentVexilFunction overwrite as well, so the text must be copied before another such
// command runs.
int Generics::GetEgoName(int, const char** result) {
    *result = "";
    Actor* ego = cast::FindEgo();
    if (ego == nullptr)
        return 1;
    mReturnText = NounTable::GetName(ego->mNoun);
    *result = mReturnText.c_str();
    return 0;
}

// An unknown name is not a failure here: the result is 0 and so is the return code.
int Generics::IsCurrentEgo(int, int* result, const char* actorName) {
    Actor* actor = cast::FindActor(actorName);
    *result = actor != nullptr && cast::IsEgo(*actor) ? 1 : 0;
    return 0;
}

// Naming the present ego also gives 0; MakeEgo then returns early and OnEgoChanged is not called.
int Generics::SetEgo(const char* actorName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr)
        return 1;
    MakeEgo(*actor);
    return 0;
}

int Generics::SetNextEgo() {
    return StepEgo(true);
}

int Generics::SetPrevEgo() {
    return StepEgo(false);
}

// Moves the ego to the position and then cuts to the camera named by it. A return of 1 does not
// mean that nothing happened: the ego has already moved when the position has no camera or the
// camera's angle is unknown.
int Generics::InitEgoPosition(const char* positionName) {
    Actor* ego = cast::FindEgo();
    GVector3 point;
    float heading = 0.0f;
    if (ego == nullptr || ego->GetWalkerMgr() == nullptr ||
        !cast::FindPosition(*ego, positionName, point, heading))
        return 1;
    ego->GetWalkerMgr()->SetPosition(point, heading);
    // Saved after SetPosition, so that the new place is the one kept.
    ego->GetWalkerMgr()->SavePosition(true);
    const Position* position = Scene::mpCurrentScene != nullptr
                                   ? Scene::mpCurrentScene->GetPosition(positionName)
                                   : nullptr;
    if (position == nullptr || position->mCamera.empty())
        return 1;
    // The forced cut passes the same arguments whether or not forced cuts are switched on, unlike
    // CutToCameraAngle.
    return ForceCutToCameraAngle(position->mCamera.c_str());
}

int Generics::SetActorPosition(const char* actorName, const char* positionName) {
    Actor* actor = cast::FindActor(actorName);
    GVector3 point;
    float heading = 0.0f;
    if (actor == nullptr || actor->GetWalkerMgr() == nullptr ||
        !cast::FindPosition(*actor, positionName, point, heading))
        return 1;
    actor->PlaceAt(point, heading);
    return 0;
}

// Both names are resolved before anything is stored, so an unknown location code leaves the
// actor's old location as it was.
int Generics::SetActorLocation(const char* actorName, const char* locationName) {
    FlagMgr* flags = GetFlagMgr();
    int row = 0, location = 0;
    if (flags == nullptr || !ActorRow(actorName, row) || !LocationOf(locationName, location))
        return 1;
    flags->SetActorLocation(row, location);
    return 0;
}

int Generics::SetActorOffstage(const char* actorName) {
    return SetActorLocation(actorName, "");
}

int Generics::IsActorAtLocation(int, int* result, const char* actorName, const char* locationName) {
    *result = 0;
    FlagMgr* flags = GetFlagMgr();
    int row = 0, location = 0;
    if (flags == nullptr || !ActorRow(actorName, row) || !LocationOf(locationName, location))
        return 1;
    // With the stage at location 12, an actor stored at 7 gives 1 when asked about offstage and 0
    // when asked about 12; an actor stored at 12 gives the opposite answers.
    const int stored = flags->GetActorLocation(row);
    // Location 0 is never the current one: an offstage actor is away from everywhere.
    *result = location == 0 ? (stored != CurrentLocation() ? 1 : 0) : (stored == location ? 1 : 0);
    return 0;
}

int Generics::IsActorOffstage(int preload, int* result, const char* actorName) {
    return IsActorAtLocation(preload, result, actorName, "");
}

// Putting an actor on the map also stores location 0 for it. Taking it off the map brings no
// earlier location back; a script has to call SetActorLocation for that.
int Generics::SetActorOnMap(const char* actorName, int onMap) {
    FlagMgr* flags = GetFlagMgr();
    int row = 0;
    if (flags == nullptr || !ActorRow(actorName, row))
        return 1;
    flags->SetActorOnMap(row, onMap != 0);
    if (onMap != 0)
        flags->SetActorLocation(row, 0);
    return 0;
}

int Generics::IsActorOnMap(int, int* result, const char* actorName) {
    *result = 0;
    FlagMgr* flags = GetFlagMgr();
    int row = 0;
    if (flags == nullptr || !ActorRow(actorName, row))
        return 1;
    *result = flags->IsActorOnMap(row) ? 1 : 0;
    return 0;
}

// Measures from where the actor is at this moment, even in the middle of a walk.
int Generics::IsActorNear(int preload, int* result, const char* actorName, const char* positionName,
                          float distance) {
    return Near(preload, result, actorName, positionName, distance, false);
}

int Generics::IsWalkingActorNear(int preload, int* result, const char* actorName,
                                 const char* positionName, float distance) {
    return Near(preload, result, actorName, positionName, distance, true);
}

int Generics::GetEgoCurrentLocationCount(int, int* result) {
    *result = 0;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr)
        return 1;
    *result = flags->GetEgoLocationCount(CurrentLocation(), CurrentTimeBlock());
    return 0;
}

int Generics::GetEgoLocationCount(int, int* result, const char* locationName) {
    *result = 0;
    FlagMgr* flags = nullptr;
    int location = 0;
    if (!Visited(locationName, flags, location))
        return 1;
    *result = flags->GetEgoLocationCount(location, CurrentTimeBlock());
    return 0;
}

// Sets the count of the current time block only, since counts are kept per location and time
// block.
int Generics::SetEgoLocationCount(const char* locationName, int count) {
    FlagMgr* flags = nullptr;
    int location = 0;
    if (!Visited(locationName, flags, location))
        return 1;
    flags->SetEgoLocationCount(location, CurrentTimeBlock(), count);
    return 0;
}

// Asks about the location alone, with no time block, unlike the count commands above.
int Generics::WasEgoEverInLocation(int, int* result, const char* locationName) {
    *result = 0;
    FlagMgr* flags = nullptr;
    int location = 0;
    if (!Visited(locationName, flags, location))
        return 1;
    *result = flags->WasEgoInLocation(location) ? 1 : 0;
    return 0;
}
