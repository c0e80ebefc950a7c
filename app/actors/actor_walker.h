#pragma once
// Moves one actor across the floor of its scene: takes walk requests, plans on the boundary
// map, plays the walk animations, steers the models along the path, pauses for other walkers,
// and reports each walk's end once through the walk's notification.
#include "app/actors/actor_location.h"
#include "app/actors/path_walker.h"
#include "app/actors/walk_figure.h"
#include "app/actors/walk_to_info.h"
#include "engine/core/notify.h"
#include "engine/core/vector3.h"

#include <memory>
#include <string>
#include <vector>

class Actor;
class ActorSchedule;
class Collision;
class GPersistState;
class WalkFigure;
class WalkWorld;

class ActorWalker : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    enum State : int {
        kBlendIn = 0,
        kStarting = 1,
        kWalking = 2,
        kStopping = 3,
        kCollisionPause = 4,
        kIdle = 5,
    };
    static constexpr float kDefaultTurnSpeed = 0.0031415927f; // radians per ms
    static constexpr float kMaxCollisionRadius = 36.0f;
    static constexpr float kUserWalkMinimum = 24.0f;
    // The tolerance of the final heading of a walk to a point with a heading (15 degrees).
    static constexpr float kPointHeadingTolerance = 0.2617994f;
    static constexpr int kGiveUpPauseMs = 30000;
    static constexpr int kDefaultSliceMs = 33;
    // UI state codes of a walk's beginning and end.
    static constexpr int kWalkBegins = 14;
    static constexpr int kWalkEnds = 15;

    ActorWalker();
    explicit ActorWalker(LoadPath);
    ~ActorWalker() override;

    // Binds the walker to its actor, the scene and the figure it drives (none: the actor
    // cannot walk and every request arrives at once). startTurnRightFrame is where ContWalk
    // picks up after StartTurnRight.
    void Init(Actor* parent, WalkWorld* world, std::unique_ptr<WalkFigure> figure,
              int startTurnRightFrame = 0);
    void SetWorld(WalkWorld* world) { mWorld = world; }
    WalkFigure* GetFigure() const { return mFigure.get(); }
    bool CanWalk() const;
    // Where the actor would stand, and face, in the first frame of the animation (by name),
    // measured by the figure without changing what is shown. False without a figure or such
    // an animation.
    bool MeasureAnimStart(const std::string& animation, GVector3& position, float& heading) const;

    // ---- requests ----
    bool WalkTo(const WalkToInfo& info, GAutoNotification notification);
    void Notify(int code) override;
    // Ends a walk under way at once and holds the actor; at rest it does nothing.
    void Stop();
    // The same, the notification taking the walk's place: it is sent when the walk has ended,
    // at once when none was under way.
    void Stop(GAutoNotification notification);
    void StopWithNotify(GAutoNotification notification);
    void SkipWalk();
    void Replan();
    void SetPosition(const GVector3& position, float heading);
    void SetHandsOffNotify(const GNotification& notification);
    bool GetDestination(GVector3& position, float& heading) const;
    void SetDestHeading(float heading) { mCurrWalkToInfo.mDestHeading = heading; }
    // A walk that arrives where the actor stands (a floor click too close to walk, a path
    // that cannot be planned).
    void ArriveNow(const WalkToInfo& info);
    // Walks the actor out of the map's region (128..254) to the named position, exactly and
    // keeping the ego's player hands-off. True when the actor is not in the region (the
    // notification is posted) or the walk was taken; false when the position is missing.
    bool ClearRegion(int region, const std::string& position, GAutoNotification notification,
                     bool startIdle, bool skipToView);
    // The player's click on the floor: no notification.
    void UserWalkTo(const GVector3& point);
    bool WalkToPointHeading(const GVector3& point, float heading, GAutoNotification notification,
                            bool startIdle, bool skipToView, bool autoscriptWalk);

    // ---- what the animator asks around animations that move the actor ----
    virtual void StopWalk() { Stop(); }
    // With keep, the present pose is kept as the saved position; without, none is kept.
    virtual void SavePosition(bool keep);
    // Puts the actor at the saved position (heading unchanged).
    virtual void MoveToSavedPosition();
    // Puts the actor at the saved position and heading; nothing without one.
    virtual void RestoreSavedPosition();

    // ---- per frame ----
    void Update(int elapsed);

    // ---- pose ----
    void RefreshPose(bool probeFloor);
    const GVector3& GetPosition() const { return mCurPos; }
    float GetHeading() const { return mCurHeading; }
    GFloatPoint GetPos2D() const { return {mCurPos.x, mCurPos.z}; }
    int GetState() const { return mCurWalkState; }
    int GetWalkAnimType() const { return mCurWalkAnimType; }
    float GetCollisionRadius() const { return mCollisionRadius; }
    float GetTurnSpeed() const { return mTurnSpeed; }
    float GetDefaultTurnSpeed() const { return mDefaultTurnSpeed; }
    // The floor model under the actor; standing without a walk animation, it is looked for
    // again, whatever the model: an animation may have carried the actor elsewhere.
    const std::string& GetFloorName();
    const WalkToInfo& GetCurrentWalk() const { return mCurrWalkToInfo; }
    const PathWalker& GetPathWalker() const { return mPathWalker; }
    const ActorLocationList& GetAvoidList() const { return mWalkerAvoidList; }
    int GetWalkClock() const { return mLastUpdateWalkTime; }
    void SetUseBoundary(bool on) { mbUseBoundary = on; }
    bool GetUseBoundary() const { return mbUseBoundary; }
    // The shoes change to clown shoes (and the shoe type to "Clown") and back.
    void SetClownShoes(bool on);
    bool HasClownShoes() const { return mClownShoes; }
    bool IsInView(const GVector3& point) const;
    Actor* GetParent() const { return mpParent; }

    // After a load: the walker's actor, scene and figure (none: keep the present one), then
    // the actor is put where the loaded walk left it; a walk that was moving plans again from
    // where the actor stands.
    void OnLoaded(Actor* parent, WalkWorld* world, std::unique_ptr<WalkFigure> figure);
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // The pause timer's call when it is due, and its word when it goes by other hands.
    void ResumeAfterPause();
    void ForgetPauseTimer(const ActorSchedule* timer);
    const ActorSchedule* GetPauseTimer() const { return mScheduleResume; }
    // The walk that waits for the fidget to stop, when there is one.
    const WalkToInfo* GetFidgetWaitWalk() const {
        return mFidgetWaiting ? &mFidgetWaitWalkInfo : nullptr;
    }

private:
    void SetWalkNotify(GAutoNotification notification);
    // Forgets the request held until the fidget stops, and tells its waiter.
    void DropFidgetWait();
    void StartWalkTo(const WalkToInfo& info, bool immediate);
    // A resumed walk (one a load brought back) goes on however little of it is left.
    void Plan(const WalkToInfo& info, bool immediate, bool resumed = false);
    // False when the route fell short of the destination.
    bool PlanPath(bool useStartHeading, const WalkToInfo& info, std::vector<GFloatPoint>& path,
                  bool resumed = false);
    void FollowPath(const WalkToInfo& info, const std::vector<GFloatPoint>& path, bool immediate);
    void SetCurrent(const WalkToInfo& info, const std::vector<GFloatPoint>& path);
    void BlendIn();
    void BeginWalk();
    void ContinueWalk();
    void BeginStop(bool rotate);
    void EndWalk(bool rotate);
    void FinishWalk();
    void SkipToView();
    void JumpAlongPath(bool viewTest);
    void StopTest(float moved);
    void Steer(int step);
    void StateStep();
    void SetTurnSpeedForDistance(float distance);
    void ComputeFinalHeading();
    bool HeadingWithinTolerance() const;
    bool CanModelBeSeen() const;
    int CheckCollisions();
    void Pause();
    void DeletePauseTimer();
    void PlayWalkAnim(int slot, int startFrame, bool blend);
    void StopWalkAnim();
    void ShowStandPose();
    void MoveModels(const GVector3& offset, float turn, bool probeFloor);
    void MoveTo(const GVector3& position, float heading, bool probeFloor);
    Collision* GetCollision() const;
    bool UsesBoundary() const;
    void SendStateMessage(int code);
    void UpdateTrigger();

    bool mClownShoes = false;
    bool mLoadedClownShoes = false;
    Actor* mpParent = nullptr;
    WalkWorld* mWorld = nullptr;
    std::unique_ptr<WalkFigure> mFigure;
    int mStartTurnRightFrame = 0;
    // The walk models and the animation of each slot as the save holds them: the slots a
    // script changed are put back on the figure the load makes from the character, and a
    // walker without a figure saves them again as it read them.
    WalkFigure::Models mAnimHi;
    std::string mAnimsPtr[5];

    GVector3 mCurPos = kWalkUnsetVector;
    float mCurHeading = 3.14159265f;
    GVector3 mSavedPos = kWalkUnsetVector;
    float mSavedHeading = 0.0f;
    int mCurWalkAnimType = 0;
    int mCurWalkState = kIdle;
    float mDefaultTurnSpeed = kDefaultTurnSpeed;
    float mTurnSpeed = kDefaultTurnSpeed;
    float mHeadingAtAnimStart = 3.14159265f;
    float mHeadingAdjustedSinceAnimStart = 0.0f;
    float mCollisionRadius = 18.0f;
    bool mbUseBoundary = true;
    // The pending collision-pause timer.
    ActorSchedule* mScheduleResume = nullptr;
    bool mStateStopRotate = false;
    int mStateCollisionPausedTime = 0;
    ActorLocationList mWalkerAvoidList;
    PathWalker mPathWalker;
    int mLastUpdateWalkTime = 0;
    std::vector<GVector3> mSpecialMapPoints;
    GAutoNotification mNotify;
    GNotification mHandsOffNotify;
    WalkToInfo mCurrWalkToInfo;
    WalkToInfo mPendingWalkToInfo;
    bool mHavePendingWalkTo = false;
    // The current path ends on the destination (not at a nearer cell).
    bool mPathReachesDest = true;
    int mFloorClamp = 1;
    std::string mCurFloorName;
    WalkToInfo mFidgetWaitWalkInfo;
    // The waiter of the request held until the fidget stops; it becomes the walk's own when
    // the request starts.
    GAutoNotification mFidgetWaitNotify;
    bool mFidgetWaiting = false;
    bool mLastTriggerSet = false;
};
