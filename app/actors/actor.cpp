/*
 * Carries out what an actor is asked to do: walk, turn, fidget, stop, be looked at, make
 * footsteps. A walk request runs in two stages: a Make... method turns a target into a WalkToInfo,
 * and SendOrHand passes it to the walker or, where no walk can be made, sends the caller's
 * notification at once. The walker, the fidget manager and these methods share mState, which
 * decides how Interrupt brings the actor to rest and whether a new gesture may start.
 * SetupCharacter has to come before Init, because Init hands the character's shoe type and turn
 * frame on. After that, Update moves the walker first, then the fidgets, then the head, face and
 * look of a visible actor.
 */
#include "app/actors/actor.h"

#include "app/actors/actor_face.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_lookit.h"
#include "app/actors/boundary_map.h"
#include "app/actors/character_info.h"
#include "app/actors/footsteps.h"
#include "app/actors/head_turn.h"
#include "app/actors/time_blocks.h"
#include "app/actors/walk_figure.h"
#include "app/actors/walk_world.h"
#include "app/anim/anim_world.h"
#include "app/anim/animator.h"
#include "app/anim/autoscript.h"
#include "engine/core/angles.h"
#include "engine/core/math_constants.h"
#include "engine/core/random.h"
#include "engine/core/sound_services.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"

#include <algorithm>
#include <cmath>

namespace {

// Default-constructs an actor for the class record below, which lists this function as its
// factory.
void* CreateActor() {
    return new Actor();
}

// AnimActor has no class record: the saved bases go straight to the prop.
GRuntimeClass* const kActorBases[] = {G_RUNTIME_CLASS(AnimProp)};

constexpr float kFifteenDegrees = 0.2617994f;
constexpr float kFortyFiveDegrees = 0.7853982f;
// About 0.86 degrees. Used where the heading itself matters: turning to a model and lining up with
// an animation's start.
constexpr float kTurnTolerance = 0.015f;
// Eye height of the facing test.
constexpr float kFacingEyeHeight = 69.0f;
// The default inspect view: a little off the actor's front, a little from above; the turns
// tried when the camera's boundaries refuse it.
constexpr float kInspectYaw = 3.3161256f;    // 190 degrees
constexpr float kInspectPitch = 0.08726646f; // 5 degrees
constexpr float kInspectTurn = 1.5707964f;   // 90 degrees

// Half the box's full diagonal, height included. A box of 20 by 40 by 40 has a diagonal of 60 and
// gives 30.
float HalfDiagonal(const GBox& box) {
    const GVector3 d = box.pmax - box.pmin;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / 2.0f;
}

// Leaves the height out, so a tall thin model does not get a wide circle around it: a footprint of
// 30 by 40 gives 25 whatever the height.
float HalfDiagonalXZ(const GBox& box) {
    const GVector3 d = box.pmax - box.pmin;
    return std::hypot(d.x, d.z) / 2.0f;
}

} // namespace

// Shared by all actors, not kept per actor: PlayFootstep passes both distances to the sound
// manager for whoever is stepping.
float Actor::footMinDist = 60.0f;
float Actor::footMaxDist = 840.0f;

// Version 5 saves the class's footstep distances; a version 4 save keeps the running ones.
// Version 6 saves the head's base: the model, the eye position and the heading.
GRuntimeClass Actor::sRuntimeClass("Actor", 6, sizeof(Actor), 501, &CreateActor,
                                   &Actor::PersistMembers, &Actor::PersistStatics, 1, kActorBases,
                                   &DeleteInstance<Actor>);

Actor::Actor() {
    // Made for a load: the model part (name, noun, model) is read as its own instance.
    RegisterModelPart();
    // Each constructor enters the actor in the class's instance list, and the destructor takes it
    // out again. A new constructor has to do the same.
    sRuntimeClass.AddInstance(this);
}

Actor::Actor(std::string name, int type, int noun, std::uint32_t handle)
    : AnimActor(std::move(name), type, noun, handle) {
    sRuntimeClass.AddInstance(this);
}

Actor::Actor(const ModelDesc& desc, std::uint32_t sceneHandle)
    : AnimActor(desc, sceneHandle, true) {
    sRuntimeClass.AddInstance(this);
}

// The order matters. The face is detached first, then StopAll still uses both the walker and the
// fidget manager, so neither may be deleted before it. A walker this actor does not own is neither
// stopped nor deleted here.
Actor::~Actor() {
    SetupFace(RefHolder<FaceInfo>(), nullptr);
    if (mOwnsWalker) {
        StopAll();
        delete mpWalkerMgr;
    }
    delete mpFidgetMgr;
    sRuntimeClass.RemoveInstance(this);
}

// Copies the character's measurements, sounds and clothes into the actor. With a null info the
// error is logged, mHasCharacter becomes false and the other fields keep what they had.
void Actor::SetupCharacter(const CharacterInfo* info, int timeBlock) {
    mHasCharacter = info != nullptr;
    if (info == nullptr) {
        if (Ventrix* engine = GetEngine()) {
            engine->LogError("Couldn't find %s in characters.txt", mName.c_str());
        }
        return;
    }
    mWalkerHeight = info->mWalkerHeight;
    mStartTurnRightFrame = info->mStartTurnRightFrame;
    mSoundMinDistance = info->mSoundMinDistance;
    mSoundMaxDistance = info->mSoundMaxDistance;
    mCharacterShoeType = info->mShoeType;
    const auto clothes = info->mClothes.find("default");
    if (clothes != info->mClothes.end()) {
        mClothesAnm = clothes->second;
    }
    // The last time block up to the present one that names clothes dresses the actor.
    const int last = std::min(timeBlock, kTimeBlockCount - 1);
    // Later blocks overwrite earlier ones. With time block 5 and clothes named for blocks 2 and 4,
    // the actor ends in those of block 4; with none named up to block 5, the "default" clothes
    // chosen above stay. A negative time block skips the loop altogether.
    for (int block = 0; block <= last; ++block) {
        const auto named = info->mClothes.find(std::string("Clothes") + GetTimeBlockCode(block));
        if (named != info->mClothes.end()) {
            mClothesAnm = named->second;
        }
    }
}

// Places the actor in a world with a fresh walker and leaves it held. May be called again: an
// owned walker is replaced. The layer time becomes the starting point for the first Update, so
// that the first step does not count the time before the actor existed in the layer.
void Actor::Init(WalkWorld* world, std::unique_ptr<WalkFigure> figure, int layerTime,
                 bool fidgets) {
    mWorld = world;
    mState = mNextState = kStateHeld;
    mLastUpdateTime = layerTime;
    mShoeType = mCharacterShoeType;
    if (mOwnsWalker) {
        delete mpWalkerMgr;
    }
    mpWalkerMgr = new ActorWalker();
    mOwnsWalker = true;
    mpWalkerMgr->Init(this, world, std::move(figure), mStartTurnRightFrame);
    if (fidgets)
        MakeFidgets();
}

// Replaces any manager already there, so a fidget state held by the old one is lost. The new one
// starts from the three initial fidget files.
void Actor::MakeFidgets() {
    delete mpFidgetMgr;
    mpFidgetMgr = new ActorFidget(mInitIdleFidget, mInitTalkFidget, mInitListenFidget, this);
}

// ---------------------------------------------------------------- requests

bool Actor::SendOrHand(bool made, const WalkToInfo& made_info, GAutoNotification& notification,
                       WalkFlags flags) {
    // Needs both a finished request and a walker. When this returns false the notification has
    // already been sent, so the caller must not send it again.
    if (!made || mpWalkerMgr == nullptr) {
        // A caller waiting on a walk that cannot start goes on at once.
        notification.Send();
        return false;
    }
    // The flags are written over a copy, since the Make... methods describe the destination and
    // leave the manner of walking to the caller.
    WalkToInfo info = made_info;
    info.mbStartIdle = flags.startIdle;
    info.mbSkipToView = flags.skipToView;
    info.mbAutoScrWalk = flags.autoscriptWalk;
    return mpWalkerMgr->WalkTo(info, notification);
}

// Looks a named position up in the world and fills in its point and heading with the given
// tolerances. All lookups come before the first write, so on false the request is untouched.
bool Actor::MakePositionWalk(const char* position, float accuracy, float headingTolerance,
                             int exact, WalkToInfo& info) const {
    GVector3 point;
    float heading = 0.0f;
    if (mWorld == nullptr || position == nullptr ||
        !mWorld->FindPosition(position, point, heading)) {
        return false;
    }
    info.mDestPos = point;
    info.mDestPosAccuracy = accuracy;
    info.mDestHeading = heading;
    info.mDestHeadingAccuracy = headingTolerance;
    info.mDestPosMustBeExact = exact;
    return true;
}

bool Actor::MakeWalkTo(const char* position, WalkToInfo& info) const {
    // Ends on the spot: within 2 units, within 15 degrees, and marked as exact.
    return MakePositionWalk(position, 2.0f, kFifteenDegrees, 1, info);
}

bool Actor::MakeWalkNear(const char* position, WalkToInfo& info) const {
    // Much looser than MakeWalkTo: anywhere within 36 units and 45 degrees will do, and the exact
    // flag is off.
    return MakePositionWalk(position, 36.0f, kFortyFiveDegrees, 0, info);
}

bool Actor::MakeWalkNearModel(const ModelObject& model, WalkToInfo& info) const {
    GBox box;
    if (mWorld == nullptr || !mWorld->GetModelBox(model, box)) {
        return false;
    }
    const GVector3 centre = box.GetCenter();
    // The destination is put at height 0 because the centre of a box lies above the floor for most
    // models that stand on it.
    info.mDestPos = GVector3(centre.x, 0.0f, centre.z);
    // The request's extra value -1.5 scales the half diagonal.
    info.mDestPosAccuracy = HalfDiagonal(box) * 1.5f;
    info.mDestHeadingAccuracy = kFortyFiveDegrees;
    info.mUsePathEndAsDestHeading = WalkToInfo::kFaceDestination;
    return true;
}

// Aims for the nearest point of the region to the walker, drawn in a little from the edges. It
// needs the walker's present position, so without a walker no request is made.
bool Actor::MakeWalkToRegion(const char* region, WalkToInfo& info) const {
    GFloatRect rect;
    if (mWorld == nullptr || mpWalkerMgr == nullptr || region == nullptr ||
        !mWorld->FindRegion(region, rect)) {
        return false;
    }
    // Has to come before the tests and clamps below, which need left not above right and top not
    // above bottom; std::clamp is undefined with its bounds reversed.
    rect.Normalize();
    const GVector3 at = mpWalkerMgr->GetPosition();
    info.mDestPosAccuracy = 2.0f;
    info.mStopType = WalkToInfo::kStopInRegion;
    info.mRegion = rect;
    // Already inside: the destination is where the actor stands, so it does not cross the region
    // for nothing.
    if (rect.ContainsXZ(at)) {
        info.mDestPos = at;
        return true;
    }
    // The target rectangle is a tenth smaller, so the actor ends inside and not on the border. For
    // a region from 0 to 100 in x, the clamp runs from 5 to 95, and an actor at x = -50 heads for
    // x = 5.
    GFloatRect shrunk = rect;
    shrunk.ScaleAboutCenter(0.9f);
    info.mDestPos = GVector3(std::clamp(at.x, shrunk.left, shrunk.right), at.y,
                             std::clamp(at.z, shrunk.top, shrunk.bottom));
    return true;
}

// A turn is a walk to the actor's own position: the destination is where it stands, the position
// accuracy is left unset, and the heading to the centre of the model's box does the work.
bool Actor::MakeTurnToModel(const ModelObject& model, WalkToInfo& info) const {
    GBox box;
    if (mWorld == nullptr || mpWalkerMgr == nullptr || !mWorld->GetModelBox(model, box)) {
        return false;
    }
    const GVector3 at = mpWalkerMgr->GetPosition();
    info.mDestPos = at;
    info.mDestPosAccuracy = kWalkUnset;
    info.mDestHeading = at.HeadingTo(box.GetCenter());
    info.mDestHeadingAccuracy = kTurnTolerance;
    return true;
}

// Sends the actor to a place from which the model can be seen, with a stop as soon as it is. The
// viewpoint lies on the edge of a circle around the model, on the side its inspect angle gives,
// and is moved outward if the map blocks it.
bool Actor::MakeWalkToSeeModel(const ModelObject& model, WalkToInfo& info) const {
    GBox box;
    if (mWorld == nullptr || mpWalkerMgr == nullptr || !mWorld->GetModelBox(model, box)) {
        return false;
    }
    const GVector3 c = box.GetCenter();
    const float r = HalfDiagonalXZ(box);
    const InspectAngle angle = model.mInspectAngle;
    // Half a turn is added to the inspect angle to get the direction from the model to the
    // viewpoint. With no inspect angle set, the direction is 0, which is along +z.
    const float h = angle.IsSet() ? angle.mHorizAngle + kPi : 0.0f;
    const GVector3 at = mpWalkerMgr->GetPosition();
    info.mDestPosAccuracy = 24.0f;
    info.mDestHeadingAccuracy = kFifteenDegrees;
    info.mUsePathEndAsDestHeading = WalkToInfo::kFaceModel;
    info.mStopType = WalkToInfo::kStopWhenSeen;
    info.SetModelName(model.mName.c_str());
    info.mModelPos = c;
    info.mModelHeading = h;
    // The actor is within the model's own circle, so there is no viewpoint to walk to. The request
    // still goes to the walker, with the actor's position as destination.
    if (std::hypot(at.x - c.x, at.z - c.z) <= r) {
        info.mDestPos = at;
        return true;
    }
    const GVector3 dir(std::sin(h), 0.0f, std::cos(h));
    GVector3 v = c + dir * r;
    bool found = true;
    // A walker that keeps off the map takes the viewpoint as it is.
    const Collision* map = mpWalkerMgr->GetUseBoundary() ? mWorld->GetCollision() : nullptr;
    // Without a collision object or a loaded map nothing can refuse the viewpoint, and the search
    // is skipped.
    if (map != nullptr && map->HasMap() && map->GetBoundValue(v) == PathFinder::kBlocked) {
        found = false;
        if (map->IsOnMap(v)) {
            // Step outward from the model until the map lets the actor stand there.
            GVector3 w = v;
            // Moves 3 units at a time and ends when the point leaves the map, which bounds the
            // search.
            while (map->IsOnMap(w)) {
                w = w + dir * 3.0f;
                // The step may have carried the point over the map's edge, so it is tested again:
                // a point must be both unblocked and on the map to be taken.
                if (map->GetBoundValue(w) != PathFinder::kBlocked && map->IsOnMap(w)) {
                    v = w;
                    found = true;
                    break;
                }
            }
        }
    }
    if (found) {
        // An actor already within r of the viewpoint stays where it is, which avoids a short
        // pointless walk. With r = 25 and the viewpoint 20 away, the destination is the actor's
        // own position.
        info.mDestPos = std::hypot(at.x - v.x, at.z - v.z) <= r ? at : v;
    } else {
        // No standing place was found, so the blocked viewpoint is kept as the goal with a wider
        // tolerance: the model's radius, but not less than 24. A radius of 40 gives 40, a radius
        // of 10 gives 24.
        info.mDestPos = c + dir * r;
        info.mDestPosAccuracy = std::max(r, 24.0f);
    }
    return true;
}

// The walker measures where the animation has the actor start. Position and heading are both held
// tightly, 1 unit and under a degree, so that the actor does not jump when the animation takes
// over.
bool Actor::MakeWalkToAnimation(const char* animation, WalkToInfo& info) const {
    GVector3 point;
    float heading = 0.0f;
    if (mpWalkerMgr == nullptr || animation == nullptr ||
        !mpWalkerMgr->MeasureAnimStart(animation, point, heading)) {
        return false;
    }
    info.mDestPos = point;
    info.mDestPosAccuracy = 1.0f;
    info.mDestHeading = heading;
    info.mDestHeadingAccuracy = kTurnTolerance;
    info.mDestPosMustBeExact = 1;
    return true;
}

// Sets no heading, so the request keeps its default for that. It needs neither world nor walker,
// which is why WalkToPoint can pass true for a finished request.
WalkToInfo Actor::MakeWalkToPoint(const GVector3& point) {
    WalkToInfo info;
    info.mDestPos = point;
    info.mDestPosAccuracy = 2.0f;
    info.mDestPosMustBeExact = 1;
    return info;
}

bool Actor::WalkTo(const char* position, GAutoNotification notification, WalkFlags flags) {
    WalkToInfo info;
    const bool made = MakeWalkTo(position, info);
    return SendOrHand(made, info, notification, flags);
}

bool Actor::WalkNear(const char* position, GAutoNotification notification, WalkFlags flags) {
    WalkToInfo info;
    const bool made = MakeWalkNear(position, info);
    return SendOrHand(made, info, notification, flags);
}

bool Actor::WalkNearModel(const ModelObject& model, GAutoNotification notification,
                          WalkFlags flags) {
    WalkToInfo info;
    const bool made = MakeWalkNearModel(model, info);
    return SendOrHand(made, info, notification, flags);
}

bool Actor::WalkToRegion(const char* region, GAutoNotification notification, WalkFlags flags) {
    WalkToInfo info;
    const bool made = MakeWalkToRegion(region, info);
    return SendOrHand(made, info, notification, flags);
}

// Reports nothing back, but a waiter is still answered: if the model has no box or there is no
// walker, SendOrHand sends the notification at once. Skip to view is always on for a turn.
void Actor::TurnToModel(const ModelObject& model, GAutoNotification notification, bool startIdle) {
    WalkToInfo info;
    const bool made = MakeTurnToModel(model, info);
    SendOrHand(made, info, notification, {startIdle, true, false});
}

bool Actor::WalkToSeeModel(const ModelObject& model, GAutoNotification notification,
                           WalkFlags flags) {
    WalkToInfo info;
    const bool made = MakeWalkToSeeModel(model, info);
    return SendOrHand(made, info, notification, flags);
}

bool Actor::WalkToAnimation(const char* animation, GAutoNotification notification,
                            WalkFlags flags) {
    WalkToInfo info;
    const bool made = MakeWalkToAnimation(animation, info);
    return SendOrHand(made, info, notification, flags);
}

bool Actor::WalkToPoint(const GVector3& point, GAutoNotification notification, WalkFlags flags) {
    return SendOrHand(true, MakeWalkToPoint(point), notification, flags);
}

// Sets the walker's destination heading directly, with no walk request and no notification. The
// heading stored with the position is ignored: the actor turns towards the point itself.
void Actor::TurnToPosition(const char* position) {
    GVector3 point;
    float heading = 0.0f;
    if (mpWalkerMgr != nullptr && mWorld != nullptr && position != nullptr &&
        mWorld->FindPosition(position, point, heading)) {
        mpWalkerMgr->SetDestHeading(mpWalkerMgr->GetPosition().HeadingTo(point));
    }
}

// Takes the notification as const, so a local copy is made for GAutoNotification. The three bools
// go into WalkFlags by position; keep their order the same as the struct's.
bool Actor::WalkTo(const char* position, const GNotification& notification, bool startIdle,
                   bool skipToView, bool autoscriptWalk) {
    GNotification copy = notification;
    return WalkTo(position, GAutoNotification(copy), {startIdle, skipToView, autoscriptWalk});
}

bool Actor::WalkToPoint(const GVector3& point, const GNotification& notification, bool startIdle,
                        bool skipToView, bool autoscriptWalk) {
    GNotification copy = notification;
    return WalkToPoint(point, GAutoNotification(copy), {startIdle, skipToView, autoscriptWalk});
}

// ---------------------------------------------------------------- per frame

void Actor::Update(int now) {
    // Time since the last update in the caller's units: a last time of 1000 and a present one of
    // 1040 give 40.
    const int elapsed = now - mLastUpdateTime;
    if (mpWalkerMgr != nullptr) {
        mpWalkerMgr->Update(elapsed);
    }
    if (mpFidgetMgr != nullptr) {
        // Called each frame, after the walker has moved, so that the fidgets see the state this
        // frame's walking left behind.
        mpFidgetMgr->OnActorAtRest();
    }
    if (IsModelVisible()) {
        if (mpHeadTurn != nullptr) {
            // The base is set before the head is updated, so the head turns from where the walker
            // stands now and not from where it stood last frame.
            if (mpWalkerMgr != nullptr)
                mpHeadTurn->SetBase(GetEyePosition(), mpWalkerMgr->GetHeading());
            mpHeadTurn->Update(now, elapsed);
        }
        if (HasActiveFace()) {
            GetFace()->UpdateActive(now);
            DrawFace();
        }
        if (mpLookit != nullptr)
            mpLookit->UpdateActive(now);
    }
    // Kept up for hidden actors too. Otherwise the first frame after one reappears would pass the
    // whole hidden time as elapsed.
    mLastUpdateTime = now;
}

// ---------------------------------------------------------------- interrupting

void Actor::Interrupt(GAutoNotification notification) {
    // The usual interrupt: an idle in an automatic walk may be broken off through InterruptWalk,
    // and the puppet flag is not passed on.
    Interrupt(notification, true, false);
}

// Brings the actor to rest and sees that the notification goes to one place: sent here, or handed
// to the walker or the fidget manager. Which one depends on mState and on whether the fidget
// manager has the actor walking. A new branch has to keep to this, or a waiting caller is left
// hanging or answered twice.
void Actor::Interrupt(GAutoNotification notification, bool flagA, bool flagB) {
    ActorFidget* fidgets = mpFidgetMgr;
    // Already held, no walker, or fidgets still pending: there is nothing to stop here, so the
    // caller goes on at once.
    if (mState == kStateHeld || mpWalkerMgr == nullptr ||
        (fidgets != nullptr && fidgets->GetPendingCount() != 0)) {
        notification.Send();
        return;
    }
    if (mState == kStateWalking) {
        // The actor's own walk, as opposed to one made by its idle. The walker takes over the
        // notification.
        if (fidgets == nullptr || !fidgets->IsIdleWalking()) {
            // The walk ends where the actor is and the actor is held: no idle starts under
            // whoever interrupts it.
            mpWalkerMgr->Stop(notification);
            mState = kStateHeld;
            return;
        }
        // The idle was walking the actor: it is taken back through its clean-up, and then
        // stopped as any fidget is, without a second waiter (the clean-up carries this one).
        mpWalkerMgr->Stop();
        // Set before the fidget manager is called, because the walk is over and what is left to
        // wind down is a fidget.
        mState = kStateFidget;
        fidgets->OnInterrupt(ActorFidget::kCodeEnded, notification, flagB);
        fidgets->StopFidget(flagB ? ActorFidget::kFlagPuppet : 0, GNotification());
        return;
    }
    if (fidgets == nullptr) {
        // Nothing else to bring to rest.
        mpWalkerMgr->Stop();
        mState = kStateHeld;
        notification.Send();
        return;
    }
    // An automatic walk whose idle script has no end animation is ended through InterruptWalk.
    // With an end animation, without an idle script, or with flagA false, control falls through to
    // the ordinary StopFidget below.
    if (mState == kStateAutoWalk && flagA) {
        AutoScript* idle = fidgets->GetScript(ActorFidget::kKindIdle);
        if (idle != nullptr && !idle->HasEndAnim(flagB)) {
            fidgets->InterruptWalk(notification, flagB);
            return;
        }
    }
    fidgets->StopFidget(flagB ? ActorFidget::kFlagPuppet : 0, notification);
}

void Actor::StopFidget(const GNotification& notification) {
    StopFidget(notification, true, false);
}

// The first bool has no effect; flagB chooses the puppet flag, as in Interrupt. Without a fidget
// manager the notification is sent directly.
void Actor::StopFidget(const GNotification& notification, bool, bool flagB) {
    GNotification copy = notification;
    if (mpFidgetMgr == nullptr) {
        copy.Send();
        return;
    }
    mpFidgetMgr->StopFidget(flagB ? ActorFidget::kFlagPuppet : 0, copy);
}

// Declares the actor at rest before the manager starts the fidget, whatever it was doing. The
// overload with a notification leaves mState alone and goes through the manager's StartFidget
// instead.
void Actor::StartFidget(int kind) {
    mState = kStateHeld;
    if (mpFidgetMgr != nullptr) {
        mpFidgetMgr->StartAtRest(kind);
    }
}

void Actor::StartFidget(int kind, const GNotification& notification) {
    GNotification copy = notification;
    if (mpFidgetMgr == nullptr) {
        copy.Send();
        return;
    }
    mpFidgetMgr->StartFidget(kind, copy);
}

// With no fidget manager there is nothing to set, but the notification is still sent so that a
// waiting script does not stall. ClearFidget does the same.
void Actor::SetFidget(int kind, const std::string& file, const GNotification& notification) {
    GNotification copy = notification;
    if (mpFidgetMgr == nullptr) {
        copy.Send();
        return;
    }
    mpFidgetMgr->SetFidget(file, kind, copy);
}

void Actor::ClearFidget(int kind, const GNotification& notification) {
    GNotification copy = notification;
    if (mpFidgetMgr == nullptr) {
        copy.Send();
        return;
    }
    mpFidgetMgr->ClearFidget(kind, copy);
}

void Actor::RequestFidget(int kind) {
    if (mpFidgetMgr != nullptr) {
        mpFidgetMgr->RequestFidget(kind);
    }
}

// False while walking means the requested fidget is not applied now; the request itself is not
// dropped here, so a later call can still apply it.
bool Actor::ApplyRequestedFidget() {
    // A walk, the actor's or one its idle makes, is not cut short by a change of gestures.
    if (mpFidgetMgr == nullptr || mState == kStateWalking || mpFidgetMgr->IsIdleWalking()) {
        return false;
    }
    return mpFidgetMgr->ApplyNextFidget();
}

// Two ways to change gesture: with no fidget playing the manager is told the actor is at rest, and
// with one playing the requested switch is tried. The second way carries the walking checks.
bool Actor::WantsFidgetSwitch() {
    // A fidget that has finished (its script at the end of its list) left the actor free: a
    // talk or listen asked for meanwhile starts in the same step, not a frame later.
    if (mpFidgetMgr != nullptr && mpFidgetMgr->GetState() == ActorFidget::kNone) {
        return mpFidgetMgr->OnActorAtRest();
    }
    return ApplyRequestedFidget();
}

int Actor::GetFidgetState() const {
    return mpFidgetMgr != nullptr ? mpFidgetMgr->GetState() : ActorFidget::kNone;
}

void Actor::PauseFidget() {
    if (mpFidgetMgr != nullptr) {
        mpFidgetMgr->PauseIdle();
    }
}

void Actor::ResumeFidget() {
    if (mpFidgetMgr != nullptr) {
        mpFidgetMgr->ResumeIdle();
    }
}

void Actor::RequestNewIdle(const char* file) {
    if (mpFidgetMgr != nullptr && file != nullptr) {
        mpFidgetMgr->RequestNewIdle(file);
    }
}

// The order of the two tests matters: a script that is no longer the current one must change
// neither mState nor the manager. During a walk mState stays as it is, yet the manager still hears
// that its script ended.
void Actor::OnAutoScriptFinished(const AutoScript* script) {
    // A fidget stopped for another may end after the other began (an idle winding down while a
    // line's talk fidget starts): the actor and its fidget states are the other's now.
    if (mpFidgetMgr != nullptr && mpFidgetMgr->PlaysOtherThan(script)) {
        return;
    }
    // A fidget stopped for a walk that began at once may end after the walk began.
    if (mState != kStateWalking) {
        mState = kStateHeld;
    }
    if (mpFidgetMgr != nullptr) {
        mpFidgetMgr->OnScriptFinished();
    }
}

// Stops at once and without notifications. The destructor relies on it while both managers still
// exist.
void Actor::StopAll() {
    if (mpWalkerMgr != nullptr) {
        mpWalkerMgr->Stop();
    }
    if (mpFidgetMgr != nullptr) {
        mpFidgetMgr->StopNow();
    }
    if (mpFace != nullptr) {
        mpFace->ResetExpression();
    }
}

// ---------------------------------------------------------------- placement and sounds

GVector3 Actor::GetEyePosition() const {
    // Without a walker the position starts from the origin. The eyes are 3 units below the walker
    // height: for a height of 70 on a floor at 0, y is 67, while GetHeadPosition gives 64.
    GVector3 p = mpWalkerMgr != nullptr ? mpWalkerMgr->GetPosition() : GVector3();
    p.y += mWalkerHeight - 3.0f;
    return p;
}

GVector3 Actor::GetHeadPosition() const {
    GVector3 p = mpWalkerMgr != nullptr ? mpWalkerMgr->GetPosition() : GVector3();
    p.y += mWalkerHeight - 6.0f;
    return p;
}

// On false the caller's value is left untouched; GetActorCameraAngle counts on this and starts
// from 0.
bool Actor::GetHeading(float& heading) const {
    if (mpWalkerMgr == nullptr) {
        return false;
    }
    heading = mpWalkerMgr->GetHeading();
    return true;
}

// An inspect angle set on the actor wins. Otherwise a view is built from the actor's box and
// heading, and turned until the camera's boundaries accept its eye position. An unset angle comes
// back when the world or the box is lacking.
InspectAngle Actor::GetActorCameraAngle() const {
    if (mInspectAngle.IsSet()) {
        return mInspectAngle;
    }
    GBox box;
    if (mWorld == nullptr || !mWorld->GetModelBox(*this, box)) {
        return InspectAngle();
    }
    GVector3 target = box.GetCenter();
    // Raises the aim above the middle of the box, towards the upper body: 18 units for a walker
    // height of 72.
    target.y += mWalkerHeight / 4.0f;
    const float distance = std::clamp(HalfDiagonal(box), ModelObject::kMinInspectDistance,
                                      ModelObject::kMaxInspectDistance);
    float heading = 0.0f;
    GetHeading(heading);
    const float yaw = heading + kInspectYaw;
    // In eye form, as every inspect view: the eye, looked from at distance 1.
    const auto view = [&](float horiz) {
        // The remainder brings the yaw into the range from -180 to 180 degrees. A heading of 90
        // gives 90 + 190 = 280, which becomes -80.
        InspectAngle angle(std::remainder(horiz, 2.0f * kPi), kInspectPitch, target, distance, 0.0f,
                           0);
        // The camera position has to be read while the full distance is still set; with mDistance
        // changed first, the eye would sit 1 unit from the target.
        angle.mTarget = angle.GetCameraPosition();
        angle.mDistance = 1.0f;
        return angle;
    };
    // Tried in order of preference. For a heading of 0 the yaws are 190, 280, 100 and 370 degrees,
    // the last being behind the first view's opposite side.
    for (const float turn : {0.0f, kInspectTurn, -kInspectTurn, 2.0f * kInspectTurn}) {
        const InspectAngle angle = view(yaw + turn);
        if (mWorld->IsInsideCameraBounds(angle.mTarget)) {
            return angle;
        }
    }
    // Every turn was refused, so the preferred view is used even though it lies outside the
    // boundaries.
    return view(yaw);
}

bool Actor::IsAnimatedByAnimator() {
    Animator* animator = GetAnimWorld().GetAnimator();
    return animator != nullptr && animator->IsAnimating(*this);
}

void Actor::PlayClothesAnim() {
    Animator* animator = GetAnimWorld().GetAnimator();
    if (!mClothesAnm.empty() && animator != nullptr)
        animator->StartAnimationByName(mClothesAnm.c_str(), false, GNotification(), false, false,
                                       false);
}

// "Default", in any letter case, goes back to the shoes from the character's record; any other
// name is taken as given.
void Actor::SetShoeType(const std::string& name) {
    mShoeType = StrEqualNoCase(name.c_str(), "Default") ? mCharacterShoeType : name;
}

// The sound depends on the shoes, the floor under the walker and a random number. A world without
// floor data gives the default sound, so the step is still heard.
void Actor::PlayFootstep(bool scuff) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || engine->m_SoundMgr == nullptr || mpWalkerMgr == nullptr) {
        return;
    }
    const FloorData* floors = mWorld != nullptr ? mWorld->GetFloorData() : nullptr;
    const std::string sound = floors != nullptr
                                  ? floors->GetSound(mShoeType, mpWalkerMgr->GetFloorName(), scuff,
                                                     GRandom::Global().Next())
                                  : std::string(FloorSoundTable::kDefaultSound);
    const GVector3 at = mpWalkerMgr->GetPosition();
    engine->m_SoundMgr->PlaySound3D(1, sound.c_str(), 100.0f, false, 10, &at, footMinDist,
                                    footMaxDist, nullptr);
}

// 1.0e9 marks a distance the character does not set, and the caller's own value then stays. The
// position is written even when the result is false, so check the result before using it.
bool Actor::GetSoundSource(GVector3& position, float& minDistance, float& maxDistance) {
    position = GetHeadPosition();
    if (mSoundMinDistance != 1.0e9f) {
        minDistance = mSoundMinDistance;
    }
    if (mSoundMaxDistance != 1.0e9f) {
        maxDistance = mSoundMaxDistance;
    }
    return mpWalkerMgr != nullptr;
}

// Tests whether the thing with this noun is nearer than the distance and within halfAngle of the
// actor's heading. Actors are searched first, then models. Noun 0 names nothing and gives false.
bool Actor::IsFacing(int noun, float halfAngle, float distance) {
    if (noun == 0 || mpWalkerMgr == nullptr || mWorld == nullptr) {
        return false;
    }
    GVector3 own = mpWalkerMgr->GetPosition();
    own.y += kFacingEyeHeight;
    GVector3 target;
    bool found = false;
    for (Actor* other : mWorld->GetActors()) {
        // Takes the first actor with the noun that has a walker. Both points are raised by the
        // same eye height, so between two actors on a level floor the height cancels out.
        if (other != nullptr && other->mNoun == noun && other->mpWalkerMgr != nullptr) {
            target = other->mpWalkerMgr->GetPosition();
            target.y += kFacingEyeHeight;
            found = true;
            break;
        }
    }
    if (!found) {
        // A prop or a piece of the scene: the centre of its box.
        GBox box;
        const ModelObject* model = mWorld->FindModelByNoun(noun);
        if (model == nullptr || !mWorld->GetModelBox(*model, box)) {
            return false;
        }
        target = box.GetCenter();
    }
    const GVector3 d = own - target;
    const float length = d.Length();
    // The limit is strict, so a target exactly at the distance fails. A length of 0, as when the
    // actor finds itself, is refused before the division below.
    if (!(length < distance) || length <= 0.0f) {
        return false;
    }
    const float h = mpWalkerMgr->GetHeading();
    // The vector d points from the target to the actor, hence the minus signs: along is 1 for a
    // target straight ahead. Height counts in the length, so a prop 69 ahead and 69 below eye
    // height gives about 0.707, which fails a half angle of 30 degrees (0.866).
    const float along = d.x / length * -std::sin(h) + d.z / length * -std::cos(h);
    return std::cos(halfAngle) <= along;
}
