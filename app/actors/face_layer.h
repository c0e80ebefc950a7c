#pragma once
// One layer of an actor's composed face: a composition node that shows a sprite, and the
// channel that arbitrates the moods, expressions and the layer's own requests on it.
#include "app/actors/request_channel.h"
#include "engine/core/ref_holder.h"
#include "engine/display/auto_sprite.h"
#include "engine/display/blit_fx.h"
#include "engine/display/composite_node.h"
#include "engine/render/animation.h"

#include <cstdint>
#include <string>
#include <utility>

class Actor;
#include "app/actors/face_info.h"

// Face parts by the letters of face events "RLHEMF".
enum : int {
    kFaceRightEye = 1,
    kFaceLeftEye = 2,
    kFaceForehead = 4,
    kFaceEyelids = 8,
    kFaceMouth = 16,
    kFaceBase = 32,
};

// One part's share of a face animation file: an animation of the face's own, outside the
// engine's table, advanced by the part's channel.
using FaceAnimRef = RefHolder<render::GAnimation>;

// Passes the time since the request's last update (none at its first) to its face animations,
// so they advance with the face's channel update.
class FaceAnimClock {
public:
    int Elapsed(int now);

private:
    bool mStarted = false;
    int mLast = 0;
};

// A mood: its on animation plays when it starts, it stays on (held) until displaced, and its
// off animation plays when it goes. Either may be empty.
class MoodRequest : public Request {
public:
    MoodRequest(FaceAnimRef on, FaceAnimRef off)
        : Request(kMood), mOn(std::move(on)), mOff(std::move(off)) {}
    int Update(int now) override;
    FaceAnimRef mOn;
    FaceAnimRef mOff;
    bool mHeld = false;

private:
    FaceAnimClock mClock;
};

class ExpressionRequest : public Request {
public:
    explicit ExpressionRequest(FaceAnimRef animation)
        : Request(kExpression), mAnimation(std::move(animation)) {}
    int Update(int now) override;
    FaceAnimRef mAnimation;

private:
    FaceAnimClock mClock;
};

// The pictures the faces compose for themselves are made again with the faces on every load: a
// save does not hold them, since one it brought back nobody would take up.
void KeepFacePictureOutOfSaves(std::uint32_t sprite);

class FaceLayer : public CompositeNode, public RequestChannel {
public:
    FaceLayer(int kind, int flags);

    // Detaching (no actor) clears the sprite and stops every request at once.
    virtual bool Attach(Actor* actor, const RefHolder<FaceInfo>& info);
    virtual bool IsActive() const { return mShown != 0 && mInfo; }
    virtual void ShowSprite(int part, const char* name, const GBlitFx* fx);
    virtual void RestoreSprite(int part);
    // Face events ahead of their frames: the sprite ShowSprite would show by that name is
    // loaded, locked or unlocked.
    virtual void PreloadSprite(const char* name);
    virtual void LockSprite(const char* name);
    virtual void UnlockSprite(const char* name);
    // Moods and expressions: this part's animations of the mood's or expression's files.
    void SubmitMood(const FaceAnimRef& on, const FaceAnimRef& off);
    void SubmitExpression(const FaceAnimRef& animation);

    void Show(std::uint32_t sprite);
    std::uint32_t GetShown() const { return mShown; }
    const FaceInfo* GetInfo() const { return mInfo.Get(); }
    Actor* GetActor() const { return mActor; }

    void Notify(int code) override;

protected:
    void Start(const RequestRef& request) override;
    void Interrupt(const RequestRef& request, int urgency) override;
    void RaiseUrgency(const RequestRef& request, int oldUrgency, int newUrgency) override;
    // Plays the animation with the request's end as its notification; false without one.
    virtual bool Play(std::uint32_t animation, const Request& request);
    virtual void StopAnim(std::uint32_t animation);
    // The same for a part's own face animation, which the request's updates advance.
    virtual bool PlayFace(const FaceAnimRef& animation, const Request& request);
    virtual void StopFace(const FaceAnimRef& animation);
    // A sprite of the engine's table by name; 0 without an engine or file.
    static std::uint32_t LoadSprite(const char* name);
    // Sizes a picture the face composes for itself, kept out of saves.
    static void SizeOwnPicture(GAutoSprite& picture, const std::string& name, GSize size,
                               int format);

    Actor* mActor = nullptr;
    RefHolder<FaceInfo> mInfo;
    std::uint32_t mShown = 0;
};
