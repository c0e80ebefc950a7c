/*
 * Moves an actor on foot along a planned route, through the states of starting, walking, stopping
 * and pausing for a collision. A request passes through WalkTo, Plan and FollowPath, which start
 * it, hold it until the current walk has stopped, or end it at once. Update then drives the walk
 * in small steps: the figure's animation moves the models, RefreshPose reads position and heading
 * back from them, and StopTest, Steer and StateStep act on the result. Init must supply a figure
 * before Plan gives a route. Waiters are told through SetWalkNotify when a walk ends or is
 * replaced.
 */
#include "app/actors/actor_walker.h"

#include "app/actors/actor.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_schedule.h"
#include "app/actors/boundary_map.h"
#include "app/actors/walk_figure.h"
#include "app/actors/walk_world.h"
#include "engine/core/angles.h"
#include "engine/core/math_constants.h"

#include <algorithm>
#include <cmath>

namespace {

void* CreateActorWalker() {
    return new ActorWalker(GNotifyTarget::LoadPath{});
}

GRuntimeClass* const kWalkerBases[] = {G_RUNTIME_CLASS(GNotifyTarget)};

constexpr float kHalfPi = 1.5707964f;
// How far a model may be seen from: within this of the heading it is meant to be seen from.
constexpr float kSeeAngle = 1.2217305f;

float Distance2D(const GVector3& a, const GVector3& b) {
    return std::hypot(b.x - a.x, b.z - a.z);
}

GFloatPoint XZ(const GVector3& p) {
    return {p.x, p.z};
}

} // namespace

// Version 13 saves the walk models ("mAnimHi") and the walk animations ("mAnimsPtr"); version 14
// the waiter of a request held until the fidget stops ("mFidgetWaitNotify").
GRuntimeClass ActorWalker::sRuntimeClass("ActorWalker", 14, sizeof(ActorWalker), 502,
                                         &CreateActorWalker, &ActorWalker::PersistMembers, nullptr,
                                         1, kWalkerBases, &DeleteInstance<ActorWalker>);

ActorWalker::ActorWalker() {
    sRuntimeClass.AddInstance(this);
}

ActorWalker::ActorWalker(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

ActorWalker::~ActorWalker() {
    // The timer goes first, since it holds a pointer back to this walker and would call it after
    // it is gone. The shoes are taken off while the figure still exists.
    DeletePauseTimer();
    SetClownShoes(false);
    // A walk that never ended still tells its caller.
    mNotify.Send();
    mFidgetWaitNotify.Send();
    mHandsOffNotify.Send();
    sRuntimeClass.RemoveInstance(this);
}

void ActorWalker::Init(Actor* parent, WalkWorld* world, std::unique_ptr<WalkFigure> figure,
                       int startTurnRightFrame) {
    mpParent = parent;
    mWorld = world;
    mFigure = std::move(figure);
    mStartTurnRightFrame = std::max(startTurnRightFrame, 0);
    mDefaultTurnSpeed = kDefaultTurnSpeed;
    if (mFigure) {
        // Figures that stride out faster turn faster to keep their paths.
        const float speed = std::fabs(mFigure->WalkCycleSpeed());
        if (speed > 39.0f && std::isfinite(speed)) {
            // A cycle speed of 58.5 gives 58.5 / 39 = 1.5 times the default turn speed, while 39
            // or less leaves it alone. The sign was dropped above, so a negative speed counts the
            // same.
            mDefaultTurnSpeed *= speed / 39.0f;
        }
        ShowStandPose();
        RefreshPose(true);
        const float radius = mFigure->FootprintRadius();
        // A footprint that is not finite counts as the largest body, and one below 1 is raised to
        // 1. The radius therefore stays finite and above zero for the distance tests of
        // CheckCollisions and the marks of PlanPath.
        mCollisionRadius = std::isfinite(radius) ? std::clamp(radius, 1.0f, kMaxCollisionRadius)
                                                 : kMaxCollisionRadius;
    }
    mTurnSpeed = mDefaultTurnSpeed;
}

bool ActorWalker::CanWalk() const {
    // Plan asks for a route only when this holds. The start animations are optional, because
    // BeginWalk falls back on kContWalk when they are missing.
    return mFigure != nullptr && mFigure->HasAnim(WalkFigure::kContWalk);
}

bool ActorWalker::MeasureAnimStart(const std::string& animation, GVector3& position,
                                   float& heading) const {
    return mFigure != nullptr && mFigure->MeasureAnimStart(animation, position, heading);
}

Collision* ActorWalker::GetCollision() const {
    return mWorld != nullptr ? mWorld->GetCollision() : nullptr;
}

bool ActorWalker::UsesBoundary() const {
    const Collision* map = GetCollision();
    // True also promises that GetCollision() is not null: PlanPath, ClearRegion and StopTest use
    // the map without a test of their own.
    return mbUseBoundary && map != nullptr && map->HasMap();
}

void ActorWalker::SendStateMessage(int code) {
    if (mWorld != nullptr) {
        mWorld->SendStateMessage(code);
    }
}

bool ActorWalker::IsInView(const GVector3& point) const {
    if (mWorld == nullptr || mpParent == nullptr) {
        return true;
    }
    // The point is at the actor's feet, so the test is centred half the actor's height above it: a
    // height of 72 tests a centre 36 up, with 36 as the extent. Without a world or parent the
    // answer is true, so no walk is skipped ahead for want of a view.
    const float half = mpParent->mWalkerHeight / 2.0f;
    return mWorld->IsInView(GVector3(point.x, point.y + half, point.z), half);
}

// ---------------------------------------------------------------- requests

void ActorWalker::SetWalkNotify(GAutoNotification notification) {
    // The old waiter is told before it is replaced, so taking on a new walk also reports the end
    // of the last one. Passing an empty notification is how Stop and FinishWalk report an end
    // without a new waiter.
    mNotify.Send();
    mNotify = notification;
    mHandsOffNotify.SendAndReset();
}

bool ActorWalker::WalkTo(const WalkToInfo& info, GAutoNotification notification) {
    const int state = mpParent != nullptr ? mpParent->mState : Actor::kStateHeld;
    if (state == Actor::kStateFidget || state == Actor::kStateAutoWalk) {
        // A walk that belongs to the fidget itself does not stop the fidget, it pauses it;
        // FinishWalk resumes it when the walk is over.
        if (info.mbAutoScrWalk) {
            SetWalkNotify(notification);
            mpParent->PauseFidget();
            StartWalkTo(info, false);
            return true;
        }
        // The ego in the middle of a fidget's animation walks at once, blending out of it;
        // near its end the animation is let finish.
        const ActorFidget* fidgets = mpParent->GetFidgetMgr();
        if ((fidgets == nullptr || !fidgets->IsIdleWalking()) && mWorld != nullptr &&
            mWorld->IsEgo(*mpParent) && mpParent->GetFidgetState() != ActorFidget::kIdleComplex &&
            mWorld->AnimFramesLeft(*mpParent) > 4) {
            mpParent->StopFidget(GNotification(), false, false);
            SetWalkNotify(notification);
            StartWalkTo(info, true);
            return true;
        }
        // The walk waits until the fidget has stopped; it tells this walker with code 0. Its
        // waiter waits with it: the walk under way (the idle's own) keeps its notification, so
        // a script waiting for this walk hears when this walk ends, not when the idle's does.
        if (!mFidgetWaiting) {
            mpParent->StopFidget(GNotification(this, 0));
        }
        // A second request made while one is waiting takes its place: the earlier waiter hears
        // now, the newer destination overwrites the older, and the fidget is not asked to stop
        // again.
        mFidgetWaitNotify.Send();
        mFidgetWaitNotify = notification;
        mHandsOffNotify.SendAndReset();
        mFidgetWaitWalkInfo = info;
        mFidgetWaiting = true;
        return true;
    }
    SetWalkNotify(notification);
    StartWalkTo(info, false);
    return true;
}

void ActorWalker::Notify(int code) {
    // Only a request that waits for the fidget starts; a late code 0 finds none.
    if (code == 0 && mFidgetWaiting) {
        mFidgetWaiting = false;
        SetWalkNotify(mFidgetWaitNotify);
        // The waiter now belongs to the walk. Left here as well, it would be sent by
        // DropFidgetWait inside StartWalkTo, and hear of an end as the walk begins.
        mFidgetWaitNotify.Clear();
        StartWalkTo(mFidgetWaitWalkInfo, false);
    }
}

void ActorWalker::DropFidgetWait() {
    mFidgetWaiting = false;
    mFidgetWaitNotify.Send();
}

void ActorWalker::StartWalkTo(const WalkToInfo& info, bool immediate) {
    // A walk that starts replaces one still waiting for the fidget to stop.
    DropFidgetWait();
    if (mpParent != nullptr) {
        // The parent's state records whose walk this is. FinishWalk reads it to choose between
        // going back to the fidget and leaving the actor held.
        mpParent->mState = info.mbAutoScrWalk ? Actor::kStateAutoWalk : Actor::kStateWalking;
        if (!info.mbAutoScrWalk && mWorld != nullptr) {
            mWorld->StopActorAnimations(*mpParent);
        }
    }
    Plan(info, immediate);
}

void ActorWalker::Plan(const WalkToInfo& info, bool immediate, bool resumed) {
    std::vector<GFloatPoint> path;
    // Without a figure that can walk the path stays empty, and the request ends at once through
    // ArriveNow. That keeps BeginWalk, which uses mFigure without a test, from being reached from
    // here with no figure.
    if (CanWalk()) {
        mPathReachesDest = PlanPath(false, info, path, resumed);
    }
    if (path.size() >= 2) {
        FollowPath(info, path, immediate);
    } else {
        ArriveNow(info);
    }
}

bool ActorWalker::PlanPath(bool useStartHeading, const WalkToInfo& info,
                           std::vector<GFloatPoint>& path, bool resumed) {
    path.clear();
    Collision* map = GetCollision();
    if (!UsesBoundary()) {
        // With no map in use, the route is the straight line to the destination and counts as
        // reaching it.
        path = {XZ(mCurPos), XZ(info.mDestPos)};
        return true;
    }
    // The rebuild comes before the marks and opened points, because these are set on the map it
    // leaves behind.
    map->RebuildLocalMap();
    for (const ActorLocation& other : mWalkerAvoidList) {
        if (other.actor != nullptr && other.actor->mpWalkerMgr != nullptr) {
            const ActorWalker& w = *other.actor->mpWalkerMgr;
            // The avoid list was filled by CheckCollisions. Position and heading are read from the
            // other walkers now rather than from the list, so the marks fit where they stand at
            // planning time.
            map->MarkActor(
                {w.GetPosition(), w.GetHeading(), w.GetCollisionRadius(), w.GetState() <= kWalking},
                1);
        }
    }
    // A point opened for an earlier route is kept while the actor still stands in its cell, so
    // that the actor can leave the spot; the others are dropped.
    std::erase_if(mSpecialMapPoints,
                  [&](const GVector3& p) { return !map->IsSameCell(p, mCurPos); });
    // An edge point is one that is itself not walkable but is not blocked around either. Such a
    // point can be opened for this route, whereas a point deep inside a blocked area stays closed.
    const auto edge = [&](const GVector3& p) {
        return !map->IsWalkable(p) && !map->IsBlockedAround(p);
    };
    // The test is for the value 1 here and in JumpAlongPath, while SetCurrent and EndWalk accept
    // any value other than 0. A destination with another nonzero value is therefore not opened on
    // the map.
    if (info.mDestPosMustBeExact == 1 && edge(info.mDestPos)) {
        mSpecialMapPoints.push_back(info.mDestPos);
    }
    if (edge(mCurPos)) {
        mSpecialMapPoints.push_back(mCurPos);
    }
    for (const GVector3& p : mSpecialMapPoints) {
        map->OpenPoint(p);
    }
    // The start heading counts only for a walk that resumes after a pause; other plans leave it
    // unset. The goal heading is likewise left unset when the request names none.
    const float startHeading = useStartHeading ? WrapHeading(mCurHeading) : kWalkUnset;
    const float goalHeading = info.HasDestHeading() ? WrapHeading(info.mDestHeading) : kWalkUnset;
    // A walk with a stop condition may end before its destination, so its route is planned to
    // within 2 units instead of the request's own accuracy.
    const float radius = info.mStopType != WalkToInfo::kNoStop ? 2.0f : info.mDestPosAccuracy;
    std::vector<GVector3> points;
    const int bits = map->FindPath(startHeading, mCurPos, goalHeading, info.mDestPos, radius,
                                   points, info.mbUserWalk);
    for (const GVector3& p : points) {
        path.push_back(XZ(p));
    }
    // A route that falls short ends where the map lets the actor go: stretching its last
    // point to the destination would cross what the map blocks.
    const bool reaches = (bits & (Collision::kOffMap | PathFinder::kNearestOnly)) == 0;
    // The shortest walk a click asks for: the rest of a walk under way may be shorter.
    if (info.mbUserWalk && !resumed && path.size() >= 2 &&
        std::hypot(path.back().x - path.front().x, path.back().y - path.front().y) <
            kUserWalkMinimum) {
        path.clear();
    }
    return reaches;
}

void ActorWalker::FollowPath(const WalkToInfo& info, const std::vector<GFloatPoint>& path,
                             bool immediate) {
    // A route needs a start and at least one point to go to, because path[1] is read below for the
    // heading ahead.
    if (path.size() < 2) {
        EndWalk(true);
        return;
    }
    // A new route replaces a pause as well; a timer left running would resume the walker in the
    // middle of the new walk.
    DeletePauseTimer();
    if (mCurWalkState <= kWalking) {
        if (Distance2D(mCurPos, info.mDestPos) <= info.mDestPosAccuracy) {
            SetCurrent(info, path);
            BeginStop(true);
            return;
        }
        if (info.mbSkipToView && !IsInView(mCurPos)) {
            SetCurrent(info, path);
            SkipToView();
            return;
        }
        const float ahead = HeadingBetween(XZ(mCurPos), path[1]);
        // The first point of the path is the start, so the turn is measured toward the second. Up
        // to 90 degrees the stride goes on and just the route changes: a turn of 80 degrees is
        // walked, one of 100 stops the actor first. The animation is not restarted, which is why
        // this returns without BeginWalk.
        if (std::fabs(AngleDifference(ahead, mCurHeading)) <= kHalfPi) {
            mTurnSpeed = mDefaultTurnSpeed;
            SetCurrent(info, path);
            return;
        }
        // Too sharp a turn: stop first, then start the new walk.
        mPendingWalkToInfo = info;
        // The request is held until EndWalk plans it anew from where the actor has stopped; the
        // path found here is not kept.
        mHavePendingWalkTo = true;
        BeginStop(false);
        return;
    }
    // A stop whose animation is still playing is let finish, and the request waits for EndWalk
    // like one that turns too sharply.
    if (mCurWalkState == kStopping && mFigure != nullptr && mFigure->IsPlaying()) {
        mPendingWalkToInfo = info;
        mHavePendingWalkTo = true;
        return;
    }
    SetCurrent(info, path);
    if (Distance2D(mCurPos, info.mDestPos) <= info.mDestPosAccuracy) {
        BeginStop(true);
        return;
    }
    if (info.mbSkipToView && !IsInView(mCurPos)) {
        SkipToView();
        return;
    }
    if (immediate) {
        BlendIn();
    } else {
        BeginWalk();
    }
}

void ActorWalker::SetCurrent(const WalkToInfo& info, const std::vector<GFloatPoint>& path) {
    // Replan, Update and ResumeAfterPause hand in mCurrWalkToInfo itself, so this can be an
    // assignment to itself. Nothing on the way here may change that member and still expect the
    // request to be intact.
    mCurrWalkToInfo = info;
    if (path.size() >= 2) {
        std::vector<GFloatPoint> points = path;
        if (info.mDestPosMustBeExact != 0 && mPathReachesDest) {
            // The route's last point may lie within the allowed radius instead of on the
            // destination, so it is replaced. A route that fell short keeps its own end.
            points.back() = XZ(info.mDestPos);
        }
        mPathWalker.SetPath(points);
    } else {
        mPathWalker.Clear();
    }
}

void ActorWalker::Stop() {
    // Only a walk under way ends. A fidget whose animation moves the actor (the animator saves
    // its position first) goes on fidgeting, and a request still waiting for that fidget to
    // stop keeps waiting: it starts when the fidget answers, and its waiter hears when it ends.
    if (mCurWalkState == kIdle) {
        return;
    }
    // The request waiting for the fidget is dropped with the walk: its waiter hears now.
    DropFidgetWait();
    // A walk held for after the stop would otherwise survive and start at the end of some later
    // walk.
    mHavePendingWalkTo = false;
    DeletePauseTimer();
    if (mpParent != nullptr) {
        mpParent->mState = Actor::kStateHeld;
    }
    ShowStandPose();
    RefreshPose(true);
    mCurWalkState = kIdle;
    SendStateMessage(kWalkEnds);
    SetWalkNotify(GAutoNotification());
}

void ActorWalker::Stop(GAutoNotification notification) {
    if (mCurWalkState == kIdle) {
        // No walk to end: the notification goes now, and a waiting request keeps its own.
        notification.Send();
        return;
    }
    // Installing the new waiter tells the old one, and Stop() then sends the new one. Both hear,
    // the old one first.
    SetWalkNotify(notification);
    Stop();
}

void ActorWalker::StopWithNotify(GAutoNotification notification) {
    mHavePendingWalkTo = false;
    SetWalkNotify(notification);
    // With no walk under way the new waiter is told at once. During a walk it hears when the stop
    // has run its course, and in the remaining states it just waits for the end.
    if (mCurWalkState == kIdle) {
        SetWalkNotify(GAutoNotification());
    } else if (mCurWalkState <= kWalking) {
        BeginStop(false);
    }
}

void ActorWalker::SkipWalk() {
    if (mCurWalkState < kStopping) {
        JumpAlongPath(false);
    }
}

void ActorWalker::Replan() {
    if (mCurWalkState != kIdle) {
        Plan(mCurrWalkToInfo, false);
    }
}

void ActorWalker::SetPosition(const GVector3& position, float heading) {
    Stop();
    // A fidget, or an animation the animator plays on the actor, holds its own pose: the
    // actor is moved in it rather than made to stand.
    const bool posed = mpParent != nullptr && (mpParent->mState == Actor::kStateFidget ||
                                               mpParent->mState == Actor::kStateAutoWalk ||
                                               mpParent->IsAnimatedByAnimator());
    if (!posed) {
        ShowStandPose();
    }
    MoveTo(position, heading, true);
    // The saved position follows the placement, so a later RestoreSavedPosition does not bring
    // back a place from before it.
    mSavedPos = mCurPos;
    mSavedHeading = mCurHeading;
    // The light of the place it now stands in.
    if (mpParent != nullptr) {
        mpParent->UpdateLighting();
    }
}

bool ActorWalker::ClearRegion(int region, const std::string& position,
                              GAutoNotification notification, bool startIdle, bool skipToView) {
    GVector3 point;
    float heading = 0.0f;
    // True means the region is clear or a walk out of it was accepted, and false that the position
    // to go to is unknown. In both early returns the notification is sent, so a waiting script
    // goes on.
    if (!UsesBoundary() || !GetCollision()->IsInRegion(mCurPos, region)) {
        notification.Send();
        return true;
    }
    if (mWorld == nullptr || !mWorld->FindPosition(position, point, heading)) {
        notification.Send();
        return false;
    }
    WalkToInfo info;
    info.mDestPos = point;
    info.mDestPosAccuracy = 2.0f;
    info.mDestHeading = heading;
    // The heading tolerance is 15 degrees in radians. Hands are kept off just for the ego, whose
    // walk the player could otherwise interrupt.
    info.mDestHeadingAccuracy = 0.2617994f;
    info.mDestPosMustBeExact = 1;
    info.mKeepHandsOff = mpParent != nullptr && mWorld->IsEgo(*mpParent) ? 1 : 0;
    info.mbStartIdle = startIdle;
    info.mbSkipToView = skipToView;
    info.mbAutoScrWalk = false;
    return WalkTo(info, notification);
}

void ActorWalker::SetHandsOffNotify(const GNotification& notification) {
    mHandsOffNotify = notification;
}

bool ActorWalker::GetDestination(GVector3& position, float& heading) const {
    if (mCurWalkState == kIdle) {
        return false;
    }
    // A held request is where the actor will end up, so it is reported ahead of the walk now being
    // stopped. When idle, the outputs are left untouched.
    const WalkToInfo& info = mHavePendingWalkTo ? mPendingWalkToInfo : mCurrWalkToInfo;
    position = info.mDestPos;
    heading = info.mDestHeading;
    return true;
}

void ActorWalker::ArriveNow(const WalkToInfo& info) {
    // Every walk that arrives at once (no route, a click too close, a pause given up, an
    // actor without walk data) ends where the actor stands: placing it on an exact
    // destination it could not reach would put it beyond what the map blocks.
    WalkToInfo here = info;
    // The copy also matters because info can be mCurrWalkToInfo, which SetCurrent overwrites on
    // the next line.
    here.mDestPosMustBeExact = 0;
    SetCurrent(here, {});
    if (mCurWalkState > kWalking) {
        EndWalk(true);
    } else {
        BeginStop(true);
    }
}

void ActorWalker::UserWalkTo(const GVector3& point) {
    WalkToInfo info;
    info.mDestPos = point;
    info.mbAutoScrWalk = false;
    info.mbUserWalk = true;
    if (Distance2D(mCurPos, point) >= kUserWalkMinimum) {
        WalkTo(info, GAutoNotification());
    } else {
        ArriveNow(info);
    }
}

bool ActorWalker::WalkToPointHeading(const GVector3& point, float heading,
                                     GAutoNotification notification, bool startIdle,
                                     bool skipToView, bool autoscriptWalk) {
    WalkToInfo info = Actor::MakeWalkToPoint(point);
    info.mDestHeading = heading;
    info.mDestHeadingAccuracy = kPointHeadingTolerance;
    info.mbStartIdle = startIdle;
    info.mbSkipToView = skipToView;
    info.mbAutoScrWalk = autoscriptWalk;
    return WalkTo(info, notification);
}

// ---------------------------------------------------------------- walk states

void ActorWalker::BlendIn() {
    // Sets the state before the blended animation plays; when that animation ends, StateStep calls
    // BeginWalk, which chooses the real start from the heading reached by then.
    mCurWalkState = kBlendIn;
    PlayWalkAnim(WalkFigure::kStartWalk, 0, true);
}

void ActorWalker::BeginWalk() {
    mCurWalkState = kStarting;
    SendStateMessage(kWalkBegins);
    if (Distance2D(mCurPos, mCurrWalkToInfo.mDestPos) <= mCurrWalkToInfo.mDestPosAccuracy) {
        BeginStop(true);
        return;
    }
    // The path walker needs the current position before Advance, since the desired heading is
    // taken from there.
    mPathWalker.SetPosition(mCurPos, mCurHeading);
    mPathWalker.Advance();
    const float d = AngleDifference(WrapHeading(mPathWalker.GetDesiredHeading()), mCurHeading);
    mTurnSpeed = mDefaultTurnSpeed;
    int slot = WalkFigure::kStartWalk;
    // Positive differences are turns to the right. Facing 0 with a desired heading of 2.0 radians,
    // about 115 degrees, plays the right start turn and -2.0 the left one, while 0.5 starts
    // straight ahead and leaves the rest to Steer.
    if (mFigure->HasAnim(WalkFigure::kStartTurnRight) && d >= kHalfPi && d <= kPi) {
        slot = WalkFigure::kStartTurnRight;
    } else if (mFigure->HasAnim(WalkFigure::kStartTurnLeft) && d >= -kPi && d <= -kHalfPi) {
        slot = WalkFigure::kStartTurnLeft;
    } else if (!mFigure->HasAnim(WalkFigure::kStartWalk)) {
        slot = WalkFigure::kContWalk;
        // With no start animation there is nothing for kStarting to wait for, so the walk cycle
        // begins at once.
        mCurWalkState = kWalking;
    }
    PlayWalkAnim(slot, WalkFigure::kNoFrame, false);
}

void ActorWalker::ContinueWalk() {
    mCurWalkState = kWalking;
    // The animation that just ended is still the current one.
    const int frame = mCurWalkAnimType == WalkFigure::kStartTurnRight ? mStartTurnRightFrame
                                                                      : WalkFigure::kNoFrame;
    PlayWalkAnim(WalkFigure::kContWalk, frame, false);
}

void ActorWalker::ComputeFinalHeading() {
    WalkToInfo& info = mCurrWalkToInfo;
    // Standing on the point to be faced gives no direction, so within 0.001 units the requested
    // heading stays as it was.
    if (info.mUsePathEndAsDestHeading == WalkToInfo::kFaceDestination &&
        Distance2D(mCurPos, info.mDestPos) > 1e-3f) {
        info.mDestHeading = mCurPos.HeadingTo(info.mDestPos);
    } else if (info.mUsePathEndAsDestHeading == WalkToInfo::kFaceModel &&
               Distance2D(mCurPos, info.mModelPos) > 1e-3f) {
        info.mDestHeading = mCurPos.HeadingTo(info.mModelPos);
    }
}

bool ActorWalker::HeadingWithinTolerance() const {
    const WalkToInfo& info = mCurrWalkToInfo;
    // A request without a heading or a tolerance counts as facing right. StateStep would otherwise
    // wait in kStopping for a turn that Steer does not make.
    return !info.HasHeadingTolerance() || !info.HasDestHeading() ||
           IsAngleWithin(mCurHeading, info.mDestHeading, info.mDestHeadingAccuracy);
}

void ActorWalker::BeginStop(bool rotate) {
    mCurWalkState = kStopping;
    // An actor already in its stand pose has no stride to end, so it gets no closing footstep.
    if (mCurWalkAnimType != WalkFigure::kNoAnim) {
        ShowStandPose();
        if (mpParent != nullptr) {
            mpParent->PlayFootstep(true);
        }
    }
    ComputeFinalHeading();
    mStateStopRotate = rotate;
    if (rotate) {
        // A walk that arrives facing within its tolerance does not turn; one that must turn
        // turns well into a wide tolerance, not just to its edge.
        WalkToInfo& info = mCurrWalkToInfo;
        if (HeadingWithinTolerance()) {
            mStateStopRotate = false;
        } else if (info.HasHeadingTolerance() && info.mDestHeadingAccuracy > 0.06283186f) {
            // A tolerance of 15 degrees becomes 3.75 for the turn. Without the quarter,
            // HeadingWithinTolerance would end the turn as soon as it touched the edge. Tolerances
            // up to 0.0628 radians, about 3.6 degrees, are kept.
            info.mDestHeadingAccuracy /= 4.0f;
        }
    }
    // A distance of 0 selects the fastest turning, six times the default, for the turn on the
    // spot.
    SetTurnSpeedForDistance(0.0f);
}

void ActorWalker::EndWalk(bool rotate) {
    mCurWalkState = kIdle;
    SendStateMessage(kWalkEnds);
    if (mHavePendingWalkTo) {
        // Cleared before Plan, because the new walk may end at once too; with the flag still set
        // the same request would be planned again at each end.
        mHavePendingWalkTo = false;
        Plan(mPendingWalkToInfo, false);
        return;
    }
    // The exact destination is taken only by a walk that arrived (within a body's radius): a
    // walk stopped on its way (interrupted, stopped by a script) stays where it stopped.
    if (!rotate && mCurrWalkToInfo.mDestPosMustBeExact != 0 && mPathReachesDest && CanWalk() &&
        Distance2D(mCurPos, mCurrWalkToInfo.mDestPos) <=
            mCurrWalkToInfo.mDestPosAccuracy + mCollisionRadius) {
        MoveTo(GVector3(mCurrWalkToInfo.mDestPos.x, mCurPos.y, mCurrWalkToInfo.mDestPos.z),
               mCurHeading, true);
    }
    FinishWalk();
}

void ActorWalker::FinishWalk() {
    StopWalkAnim();
    RefreshPose(true);
    mHavePendingWalkTo = false;
    mCurWalkState = kIdle;
    SendStateMessage(kWalkEnds);
    // The walker is idle before the waiter is told, so a caller that asks about the walk on
    // hearing this finds none under way.
    SetWalkNotify(GAutoNotification());
    if (mpParent == nullptr) {
        return;
    }
    if (mCurrWalkToInfo.mbStartIdle) {
        mpParent->StartFidget(0);
    } else if (mpParent->mState == Actor::kStateAutoWalk) {
        mpParent->mState = Actor::kStateFidget;
        mpParent->ResumeFidget();
    } else {
        mpParent->mState = Actor::kStateHeld;
    }
}

void ActorWalker::SkipToView() {
    // The request is used up here. Left set, a later plan of the same walk would jump the actor
    // ahead again.
    mCurrWalkToInfo.mbSkipToView = false;
    JumpAlongPath(true);
}

void ActorWalker::JumpAlongPath(bool viewTest) {
    if (!mPathWalker.HasPath()) {
        return;
    }
    PathWalker::JumpProbe probe;
    probe.floor = [this](const GVector3& from, float& hitY) {
        if (mFigure == nullptr) {
            return false;
        }
        std::string name;
        // The name goes to a local, so probing floors along the route does not overwrite
        // mCurFloorName. An empty name tells that no floor was found.
        hitY = mFigure->FindFloorHeight(GVector3(from.x, from.y, from.z), name);
        return !name.empty();
    };
    probe.inView = [this](const GVector3& p) { return IsInView(p); };
    probe.entersTrigger = [this](const GVector3& p) {
        return mWorld != nullptr && mpParent != nullptr && mWorld->IsEgo(*mpParent) &&
               mWorld->EntersTrigger(*mpParent, p);
    };
    GVector3 position = mCurPos;
    float heading = mCurHeading;
    // Walk moves the two local copies along the path. The models follow afterwards in one MoveTo,
    // once the result says where the jump ended.
    const int result = mPathWalker.Walk(mCollisionRadius, position, heading,
                                        mCurrWalkToInfo.mDestPosAccuracy, viewTest, probe);
    if (result == PathWalker::kNothing) {
        return;
    }
    if (result == PathWalker::kEndOfPath) {
        const WalkToInfo& info = mCurrWalkToInfo;
        if (info.mDestPosMustBeExact == 1 && mPathReachesDest) {
            position = GVector3(info.mDestPos.x, position.y, info.mDestPos.z);
        }
        if (info.HasHeadingTolerance() && info.HasDestHeading()) {
            // The actor is put down already facing its goal, so the BeginStop below finds the
            // heading within tolerance and does not turn it.
            heading = info.mDestHeading;
        }
        MoveTo(position, heading, true);
        BeginStop(true);
        return;
    }
    MoveTo(position, heading, true);
    if (mCurWalkState == kIdle || mCurWalkState < kWalking) {
        // An actor not yet in the walk cycle skips the start animation, while one already walking
        // keeps its stride.
        mCurWalkState = kWalking;
        PlayWalkAnim(WalkFigure::kContWalk, WalkFigure::kNoFrame, false);
    }
    // The jump passed over the usual updates, so the world is told at once that the ego stands at
    // the trigger.
    if (result == PathWalker::kStoppedAtTrigger) {
        UpdateTrigger();
    }
}

// ---------------------------------------------------------------- per frame

void ActorWalker::Update(int elapsed) {
    elapsed = std::max(elapsed, 0);
    if (mCurWalkState != kIdle) {
        int slice = mFigure != nullptr ? mFigure->GetFrameTime() : 0;
        // A frame time below 1 would keep the loop below from ever using up the elapsed time, so a
        // default slice replaces it.
        if (slice < 1) {
            slice = kDefaultSliceMs;
        }
        if (mWorld != nullptr && mWorld->IsSkipping()) {
            SkipWalk();
        }
        int remaining = elapsed;
        while (mCurWalkState != kIdle && remaining > 0) {
            // The last slice takes what is left: 100 ms in slices of 33 runs as 33, 33, 33 and 1.
            // Small slices let StopTest and Steer act before a long frame carries the actor past
            // its end or a bend.
            const int step = std::min(slice, remaining);
            const GVector3 before = mCurPos;
            if (mFigure != nullptr) {
                mFigure->Advance(step);
            }
            RefreshPose(true);
            // The order matters: the pose must be fresh for the distance moved, and StopTest may
            // change the state that Steer and StateStep then read.
            StopTest(Distance2D(before, mCurPos));
            Steer(step);
            StateStep();
            mLastUpdateWalkTime += step;
            remaining -= step;
        }
        if (mCurWalkState == kStarting || mCurWalkState == kWalking) {
            const int result = CheckCollisions();
            if (result == 1) {
                Pause();
            } else if (result == 2) {
                // CheckCollisions has just filled mWalkerAvoidList, and this plan goes round those
                // actors.
                Plan(mCurrWalkToInfo, false);
            }
        }
    } else {
        if (mpParent == nullptr || mpParent->IsModelVisible()) {
            RefreshPose(false);
        }
        mLastUpdateWalkTime += elapsed;
    }
    if (mCurWalkState != kIdle && mCurrWalkToInfo.mKeepHandsOff == 1 && mWorld != nullptr &&
        mpParent != nullptr && !mWorld->IsInAction()) {
        mWorld->KeepHandsOff(*mpParent);
    }
    UpdateTrigger();
    if (mClownShoes && mFigure != nullptr) {
        mFigure->UpdateClownShoes();
    }
}

const std::string& ActorWalker::GetFloorName() {
    // While the actor walks, RefreshPose keeps the name up to date with its floor probe. At rest
    // Update refreshes without a probe, so the name is looked up here.
    if (mCurWalkState == kIdle && mCurWalkAnimType == WalkFigure::kNoAnim && mFigure != nullptr)
        mCurFloorName = mFigure->FindFloorName(mCurPos);
    return mCurFloorName;
}

void ActorWalker::SetClownShoes(bool on) {
    if (on == mClownShoes) {
        return;
    }
    if (mFigure != nullptr) {
        mFigure->SetClownShoes(on);
    }
    mClownShoes = on;
    if (mpParent != nullptr) {
        mpParent->SetShoeType(on ? "Clown" : "Default");
    }
}

void ActorWalker::UpdateTrigger() {
    if (mWorld != nullptr && mpParent != nullptr && mWorld->IsEgo(*mpParent)) {
        mWorld->OnEgoMoved(*mpParent, mCurPos);
    }
}

void ActorWalker::SetTurnSpeedForDistance(float a) {
    if (a >= 16.0f) {
        return;
    }
    // The nearer the end, the faster the turn, so the actor can still line up with it: 10 units
    // away gives 3.5 times the default and 2 units gives 6. From 16 units on the speed is left as
    // it was, not reset.
    const float factor = a <= 3.0f ? 6.0f : a <= 6.0f ? 5.0f : a <= 12.0f ? 3.5f : 2.0f;
    mTurnSpeed = mDefaultTurnSpeed * factor;
}

void ActorWalker::StopTest(float moved) {
    if (mCurWalkState != kStarting && mCurWalkState != kWalking) {
        return;
    }
    const WalkToInfo& info = mCurrWalkToInfo;
    // Without a path the distance counts as 0, which ends the walk for an accuracy of 0 or more.
    const float a = mPathWalker.HasPath() ? mPathWalker.DistanceToEnd(XZ(mCurPos)) : 0.0f;
    SetTurnSpeedForDistance(a);
    // A player's walk that starts inside a blocked area first has to leave it.
    if (info.mbUserWalk && UsesBoundary() && !GetCollision()->IsWalkable(mCurPos)) {
        return;
    }
    // Within one step of the path's end the last step reached or passed it: the walk stops
    // on the end rather than up to a stride beyond (or short of) it.
    const bool lastStep = a < moved && a > info.mDestPosAccuracy && mPathWalker.HasPath();
    if (a < moved || a <= info.mDestPosAccuracy ||
        (info.mStopType == WalkToInfo::kStopInRegion && info.mRegion.ContainsXZ(mCurPos)) ||
        (info.mStopType == WalkToInfo::kStopWhenSeen && CanModelBeSeen())) {
        BeginStop(true);
        if (lastStep) {
            const GFloatPoint end = mPathWalker.GetPoints().back();
            MoveTo(GVector3(end.x, mCurPos.y, end.y), mCurHeading, true);
        }
    }
}

bool ActorWalker::CanModelBeSeen() const {
    const WalkToInfo& info = mCurrWalkToInfo;
    const float from = info.mModelPos.HeadingTo(mCurPos);
    // The actor must stand within 70 degrees of the heading the model faces: for a model heading
    // of 0, 60 degrees to the side passes and 80 fails. This angle test comes first, so the sight
    // test in the world is skipped when it fails.
    if (!IsAngleWithin(from, info.mModelHeading, kSeeAngle) || mWorld == nullptr ||
        mpParent == nullptr) {
        return false;
    }
    return mWorld->CanSee(mpParent->GetEyePosition(), info.mModelPos, info.mModelName);
}

void ActorWalker::Steer(int step) {
    float target = 0.0f;
    if (mCurWalkState == kStarting || mCurWalkState == kWalking) {
        if (!mPathWalker.HasPath()) {
            return;
        }
        mPathWalker.SetPosition(mCurPos, mCurHeading);
        mPathWalker.Advance();
        target = WrapHeading(mPathWalker.GetDesiredHeading());
    } else if (mCurWalkState == kStopping && mStateStopRotate) {
        if (!mCurrWalkToInfo.HasDestHeading()) {
            return;
        }
        target = WrapHeading(mCurrWalkToInfo.mDestHeading);
    } else {
        return;
    }
    float turn = AngleDifference(target, mCurHeading);
    if (mCurWalkAnimType == WalkFigure::kStartTurnLeft ||
        mCurWalkAnimType == WalkFigure::kStartTurnRight) {
        // The start-turn animations turn the models themselves; steering only corrects them
        // toward where the turn will end.
        const float ends =
            mHeadingAtAnimStart + mHeadingAdjustedSinceAnimStart +
            (mCurWalkAnimType == WalkFigure::kStartTurnLeft ? 3.9269907f : 2.3561945f);
        turn = mCurHeading == mHeadingAtAnimStart ? 0.0f : AngleDifference(target, ends);
    }
    const float limit = std::min(static_cast<float>(step) * mTurnSpeed, kTwoPi);
    if (std::fabs(turn) >= 1e-6f) {
        turn = std::clamp(turn, -limit, limit);
    }
    if (std::fabs(turn) <= 0.01f || std::fabs(std::fabs(turn) - kTwoPi) <= 0.01f) {
        return;
    }
    // Counts the correction into where the start turn will end, so the next step corrects just
    // what remains.
    mHeadingAdjustedSinceAnimStart += turn;
    MoveModels(GVector3(), turn, true);
}

void ActorWalker::StateStep() {
    // A state lasts as long as its animation; the cases below run once that has played out.
    if (mFigure != nullptr && mFigure->IsPlaying()) {
        return;
    }
    switch (mCurWalkState) {
    case kBlendIn:
        BeginWalk();
        break;
    case kStarting:
        ContinueWalk();
        break;
    case kWalking:
        // The walk cycle is played again from here, and this also renews the heading base that
        // Steer uses.
        PlayWalkAnim(WalkFigure::kContWalk, WalkFigure::kNoFrame, false);
        break;
    case kStopping:
        if (!mStateStopRotate || HeadingWithinTolerance()) {
            EndWalk(false);
        }
        break;
    case kCollisionPause:
        // The walk's own clock gives up a pause that has lasted kGiveUpPauseMs or longer, even if
        // the timer has not resumed it.
        if (mLastUpdateWalkTime - mStateCollisionPausedTime > kGiveUpPauseMs - 1) {
            DeletePauseTimer();
            ArriveNow(mCurrWalkToInfo);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- other walkers

int ActorWalker::CheckCollisions() {
    // Returns 0 to go on, 1 when this walker must pause, and 2 when its route must be planned
    // again.
    if (!UsesBoundary() || mWorld == nullptr || mpParent == nullptr) {
        return 0;
    }
    ActorLocationList collided;
    ActorLocationList near;
    Actor* ego = nullptr;
    for (Actor* other : mWorld->GetActors()) {
        if (other == nullptr || other == mpParent || other->mpWalkerMgr == nullptr ||
            !other->IsModelVisible()) {
            continue;
        }
        if (mWorld->IsEgo(*other)) {
            ego = other;
        }
        const ActorWalker& w = *other->mpWalkerMgr;
        // The distance runs from this centre to the other's edge. With centres 30 apart, an other
        // radius of 12 and an own radius of 10, d is 18: near, being under 20 but not under 10.
        // With centres 20 apart d is 8, a collision.
        const float d = Distance2D(mCurPos, w.GetPosition()) - w.GetCollisionRadius();
        const bool walking = w.GetState() < kStopping;
        const ActorLocation at{other, w.GetPos2D()};
        if (walking && d < mCollisionRadius) {
            collided.push_back(at);
        } else if (walking && d < 2.0f * mCollisionRadius) {
            near.push_back(at);
        } else if (!walking) {
            near.push_back(at);
        }
    }
    const bool egoCollided =
        ego != nullptr && ego->mpWalkerMgr->GetState() <= kWalking && collided.Find(ego) != nullptr;
    // The ego has the right of way: another walker that runs into it stops itself instead. In
    // other collisions this walker goes on and the ones it met are paused.
    if (egoCollided && !mWorld->IsEgo(*mpParent)) {
        return 1;
    }
    for (const ActorLocation& c : collided) {
        c.actor->mpWalkerMgr->Pause();
    }
    if (near.empty()) {
        return 0;
    }
    ActorLocationList list = near;
    list.insert(list.end(), collided.begin(), collided.end());
    // The route was already planned round these actors in these places, so it is not planned again
    // on each update.
    if (list.IsSame(mWalkerAvoidList)) {
        return 0;
    }
    for (const ActorLocation& a : list) {
        // The route is replanned when it passes closer to an actor than both bodies together, for
        // example 10 + 12 = 22 units.
        const float reach = mCollisionRadius + a.actor->mpWalkerMgr->GetCollisionRadius();
        if (mPathWalker.PassesNear(a.location, reach)) {
            mWalkerAvoidList = list;
            return 2;
        }
    }
    return 0;
}

void ActorWalker::Pause() {
    if (mCurWalkState != kCollisionPause) {
        // Pausing again keeps the first start time, so repeated pauses add up toward
        // kGiveUpPauseMs instead of starting the count over.
        mStateCollisionPausedTime = mLastUpdateWalkTime;
    }
    const int draw = mWorld != nullptr ? std::clamp(mWorld->Random(), 0, 32767) : 0;
    // The wait falls between 751 and 2001 ms, so walkers paused together tend to go on at
    // different times. On a first pause a wait under 1000 gets 250 more: a draw of 0 gives 751,
    // then 1001.
    int wait = 751 + static_cast<int>(static_cast<float>(draw) / 32767.0f * 1250.0f);
    if ((mCurWalkState == kStarting || mCurWalkState == kWalking) && wait < 1000) {
        wait += 250;
    }
    mCurWalkState = kCollisionPause;
    ShowStandPose();
    ComputeFinalHeading();
    DeletePauseTimer();
    mScheduleResume = new ActorSchedule(this, wait);
}

void ActorWalker::DeletePauseTimer() {
    if (mScheduleResume != nullptr) {
        ActorSchedule* timer = mScheduleResume;
        mScheduleResume = nullptr;
        // Both links are cut before the delete, so the timer's destructor does not call back and a
        // late tick finds no walker.
        timer->mWalker = nullptr;
        // The timer may be inside its own update (this is its call): it goes when that ends.
        timer->Delete();
    }
}

void ActorWalker::ForgetPauseTimer(const ActorSchedule* timer) {
    // An older timer that goes away must not wipe out the pointer to its successor.
    if (mScheduleResume == timer) {
        mScheduleResume = nullptr;
    }
}

void ActorWalker::ResumeAfterPause() {
    // Runs before the state test, because OnTimer leaves it to this method to delete the timer,
    // even when the pause is already over.
    DeletePauseTimer();
    if (mCurWalkState != kCollisionPause) {
        return;
    }
    const int paused = mLastUpdateWalkTime - mStateCollisionPausedTime;
    // After the give-up time other walkers no longer hold this one back. A result of 2 needs no
    // case of its own, since the route is planned afresh below with the new avoid list.
    const int result = paused <= kGiveUpPauseMs ? CheckCollisions() : 0;
    if (result == 1) {
        Pause();
        return;
    }
    std::vector<GFloatPoint> path;
    mPathReachesDest = PlanPath(true, mCurrWalkToInfo, path);
    if (path.size() >= 2) {
        FollowPath(mCurrWalkToInfo, path, false);
    } else if (paused > kGiveUpPauseMs) {
        ArriveNow(mCurrWalkToInfo);
    } else {
        // No route yet and time left: wait for another random spell and try again.
        Pause();
    }
}

// ---------------------------------------------------------------- the figure

void ActorWalker::PlayWalkAnim(int slot, int startFrame, bool blend) {
    if (mFigure == nullptr) {
        return;
    }
    // A turning head would fight the blend over the head's meshes.
    const bool pauseHead = blend && mpParent != nullptr && mpParent->IsHeadTurning();
    if (pauseHead) {
        mpParent->PauseHeadTurn();
    }
    mFigure->PlayWalkAnim(slot, startFrame, blend);
    if (pauseHead) {
        mpParent->ResumeHeadTurn();
    }
    mCurWalkAnimType = slot;
    // The base for Steer's start-turn reckoning. It is taken before RefreshPose, which could
    // replace mCurHeading with the heading of the animation's first pose.
    mHeadingAtAnimStart = mCurHeading;
    mHeadingAdjustedSinceAnimStart = 0.0f;
    RefreshPose(true);
}

void ActorWalker::StopWalkAnim() {
    if (mFigure != nullptr) {
        mFigure->StopWalkAnim();
    }
    mCurWalkAnimType = WalkFigure::kNoAnim;
}

void ActorWalker::ShowStandPose() {
    if (mFigure != nullptr) {
        mFigure->ShowStandPose();
    }
    mCurWalkAnimType = WalkFigure::kNoAnim;
}

void ActorWalker::RefreshPose(bool probeFloor) {
    if (mFigure == nullptr) {
        return;
    }
    GVector3 position;
    float heading = 0.0f;
    // The models hold the true position, and mCurPos and mCurHeading are copies of it. Whatever
    // moves the models must come back through here, or later distances are measured from an old
    // place.
    mFigure->GetPose(position, heading);
    mCurPos = position;
    mCurHeading = WrapHeading(heading);
    if (probeFloor && mFloorClamp == 1) {
        const float floor = mFigure->FindFloorHeight(mCurPos, mCurFloorName);
        if (std::fabs(floor - mCurPos.y) >= 1e-6f) {
            // Models at height 10 over a floor at 12 are lifted by 2. The copy is set to the same
            // height so that it still agrees with them.
            mFigure->ShiftModelsY(floor - mCurPos.y);
            mCurPos.y = floor;
        }
    }
}

void ActorWalker::MoveModels(const GVector3& offset, float turn, bool probeFloor) {
    if (mFigure == nullptr) {
        mCurPos = mCurPos + offset;
        mCurHeading = WrapHeading(mCurHeading + turn);
        return;
    }
    mFigure->MoveModels(offset, turn, mCurPos);
    RefreshPose(probeFloor);
}

void ActorWalker::MoveTo(const GVector3& position, float heading, bool probeFloor) {
    if (mFigure != nullptr) {
        // The offset below is a difference, so it has to start from where the models are now.
        RefreshPose(false);
    }
    const GVector3 from =
        mCurPos == kWalkUnsetVector ? GVector3(position.x, 0.0f, position.z) : mCurPos;
    const float turn = AngleDifference(WrapHeading(heading), mCurHeading);
    if (mFigure == nullptr) {
        mCurPos = position;
        mCurHeading = WrapHeading(heading);
        return;
    }
    // Going from (10, 5) to (13, 9) on the ground shifts the models by (3, 0, 4). The height asked
    // for is not applied to them; it comes from the floor probe, if one is made. A turn that is
    // not finite becomes none.
    mFigure->MoveModels(GVector3(position.x - from.x, 0.0f, position.z - from.z),
                        std::isfinite(turn) ? turn : 0.0f, from);
    RefreshPose(probeFloor);
}

// ---------------------------------------------------------------- saved positions

void ActorWalker::SavePosition(bool keep) {
    Stop();
    if (keep) {
        RefreshPose(false);
        mSavedPos = mCurPos;
        mSavedHeading = mCurHeading;
    } else {
        // An unset height marks that there is no saved position; both methods below test it and
        // then leave the actor alone.
        mSavedPos.y = kWalkUnset;
    }
}

void ActorWalker::MoveToSavedPosition() {
    if (mSavedPos.y == kWalkUnset) {
        return;
    }
    // The heading is handed to MoveTo as it is now, so it must be read from the models first. This
    // variant returns to the place but keeps the facing, and RestoreSavedPosition brings back
    // both.
    RefreshPose(false);
    MoveTo(mSavedPos, mCurHeading, false);
}

void ActorWalker::RestoreSavedPosition() {
    if (mSavedPos.y == kWalkUnset) {
        return;
    }
    RefreshPose(false);
    MoveTo(mSavedPos, mSavedHeading, false);
}
