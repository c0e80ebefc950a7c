#pragma once
// Turns an actor's head left, right, up and down by playing four short head animations of its
// model to the frame that matches the wanted angle. Scripted turns by a percentage of the
// head's range, holds and look-at turns queue and preempt one another on its channel.
#include "app/actors/request_channel.h"
#include "engine/core/float_point.h"
#include "engine/core/vector3.h"

#include <functional>
#include <memory>
#include <string>

struct CharacterInfo;
namespace render {
class GModel;
}

// The four directions in the order of the character's head limits.
enum : int { kHeadLeft = 0, kHeadUp = 1, kHeadRight = 2, kHeadDown = 3 };

// One head animation: played towards a frame, advanced by time.
class HeadTurnPlayer {
public:
    virtual ~HeadTurnPlayer() = default;
    virtual int GetFrameCount() = 0;
    // The size of the turn the last frame shows (radians).
    virtual float GetEndAngle() = 0;
    virtual void PlayTo(int frame) = 0;
    // Back towards the first frame, the head's rest.
    virtual void PlayToRest() { PlayTo(0); }
    // At the first frame at once, the way it goes on left as it was.
    virtual void SnapToRest() = 0;
    virtual void Advance(int ms) = 0;
    virtual int GetFrame() const = 0;
    virtual int GetTarget() const = 0;
    bool IsPlaying() const { return GetFrame() != GetTarget(); }
};

// Makes the player of one direction from its animation's name; none when it does not load.
using HeadTurnPlayerSource =
    std::function<std::unique_ptr<HeadTurnPlayer>(const std::string& name, int direction)>;

// Players over the Animator's blend animations bound to the model.
HeadTurnPlayerSource BlendHeadTurnPlayers(render::GModel* model);

// Angles are yaw (x: left negative, right positive) and pitch (y: up negative, down positive).
class HeadTurnRequest : public Request {
public:
    HeadTurnRequest(int kind, GFloatPoint angles, int duration)
        : Request(kind, duration), mAngles(angles) {}
    // A turn dropped before it ever ran still lets its waiter go on.
    ~HeadTurnRequest() override;
    GFloatPoint mAngles;
    // Of a percentage turn: whom to tell once the head has arrived (the channel takes it over
    // when the turn starts).
    GNotification mTurnDone;
};

class HeadTurn : public RequestChannel {
public:
    HeadTurn();
    ~HeadTurn() override;

    // Loads "<model>TurnHeadL", "...R", "...Up" and "...Down" through the source and works out
    // the limits; false when one does not load.
    bool Init(const std::string& modelName, const CharacterInfo& info, const GVector3& headCenter,
              float headRadius, const HeadTurnPlayerSource& source);
    bool Init(render::GModel* model, const CharacterInfo& info, const GVector3& headCenter,
              float headRadius);

    void TurnByPercent(int xPercent, int yPercent, int duration, int priority,
                       const GNotification& notification);
    void TurnTo(GFloatPoint angles, bool comfortable, int priority, bool clampYaw);
    // Yaw and pitch from the head to a world point, relative to the base heading.
    GFloatPoint AnglesTo(const GVector3& point) const;
    // Whether the current angles plus delta stay within the limits (left, up, right, down,
    // left and up negative); the excess when not.
    bool CheckLimits(GFloatPoint delta, const float limits[4], GFloatPoint* excess) const;
    void HoldAt(GFloatPoint angles, int duration, int urgency);
    void EndLook();
    // The head straight at rest, no turn shown on the way: for an actor put somewhere anew, where
    // a turn begun at its old place means nothing. A look still on turns it at its next aim.
    void SnapToRest();
    // The channel's requests on now, then the animations by elapsed.
    void Update(int now, int elapsed);

    // Where the head sits and which way the body faces, each frame from the actor.
    void SetBase(const GVector3& position, float heading) {
        mBasePosition = position;
        mBaseHeading = heading;
    }
    const GVector3& GetBasePosition() const { return mBasePosition; }
    float GetBaseHeading() const { return mBaseHeading; }
    GFloatPoint GetCurrentAngles() const { return mCurrent; }
    GFloatPoint GetWantedAngles() const { return mWanted; }
    const float* GetMaxLimits() const { return mMax; }
    const float* GetComfortableLimits() const { return mComfortable; }
    bool IsTurning() const;
    void Pause() { mPaused = true; }
    void Resume() { mPaused = false; }
    HeadTurnPlayer* GetPlayer(int direction) const { return mPlayers[direction].get(); }
    // Whether a turn's waiter still waits for the head to arrive.
    bool HasTurnNotification() const { return mTurnNotify.IsValid(); }

    void Notify(int code) override;

protected:
    void Start(const RequestRef& request) override;
    void Interrupt(const RequestRef& request, int urgency) override;
    void RaiseUrgency(const RequestRef& request, int oldUrgency, int newUrgency) override;

private:
    GFloatPoint Clamp(GFloatPoint angles, bool comfortable, bool clampYaw) const;
    int FrameFor(int direction, float angle) const;
    void PlayWanted();
    // The waiter of the turn that was under way hears that it is over.
    void PostTurnNotification();

    std::unique_ptr<HeadTurnPlayer> mPlayers[4];
    float mMax[4] = {};         // signed: left and up negative
    float mComfortable[4] = {}; // signed as mMax
    float mFramesPerRadian[4] = {};
    GVector3 mHeadCenter;
    float mHeadRadius = 5.0f;
    GVector3 mBasePosition;
    float mBaseHeading = 0.0f;
    GFloatPoint mCurrent;
    GFloatPoint mWanted;
    bool mPaused = false;
    // The waiter of the running percentage turn, posted when both the sideways and the up and
    // down animations have reached the frames the turn asked for.
    GNotification mTurnNotify;
};
