#pragma once
// The least of an actor that the animation code calls: its state, fidget, walker and face.
// The actors' own code fills these in; until then the program's actor list is empty and these
// are the whole of an actor (tests derive recording actors from them).
#include "app/anim/anim_prop.h"
#include "engine/core/notify.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <string>

// Where an actor stood before an animation moved it.
class ActorWalker {
public:
    virtual ~ActorWalker() = default;
    virtual void StopWalk() {}
    // Refreshes the actor's present position and heading and keeps them as the saved position.
    virtual void SavePosition() {}
    virtual void ClearSavedPosition() {}
    // Puts the actor at the saved position (heading unchanged).
    virtual void MoveToSavedPosition() {}
    // Puts the actor at the saved position and heading; nothing without one.
    virtual void RestoreSavedPosition() {}
};

// Face texture options of a face part.
struct FaceTextureOptions {
    bool mMask = false;
    float mScaleU = 1.0f;
    float mScaleV = 1.0f;
    std::uint32_t mMaskBitmap = 0; // 8-bit bitmap handle
    bool mMaskLoaded = false;
};

// An actor's face: moods and expressions, eyelids, eyes, mouth and part textures.
class ActorFace {
public:
    virtual ~ActorFace() = default;
    virtual void SetMood(const char*) {}
    virtual void PlayExpression(const char*) {}
    // Load the mood's (expression's) animations.
    virtual void GetMood(const char*) {}
    virtual void GetExpression(const char*) {}
    // A blink animation handle, or 0 for one of the face's own at random.
    virtual void Blink(std::uint32_t) {}
    virtual void Glance(GPoint, GPoint, int, int) {}
    virtual void SetMouth(const char*) {}
    // The base name of the mouth sprites ("<name>_<shape>").
    virtual std::string GetMouthName() { return "mouth"; }
    virtual void SetFaceTexture(int, int, const char*, const FaceTextureOptions&) {}
    virtual void ClearFaceTexture(int) {}
};

class Actor : public AnimProp {
public:
    // mState values the animator reads.
    enum : int { kStateRest = 0, kStateFidget = 2, kStateHeld = 3 };

    using AnimProp::AnimProp;

    void Interrupt(GAutoNotification notification) override {
        if (notification.mAutoSend)
            notification.Send();
    }
    virtual void StopFidget(const GNotification& notification) {
        GNotification copy = notification;
        copy.Send();
    }
    virtual const char* GetCharacterName() const { return mName.c_str(); }
    virtual ActorFace* GetFace() { return nullptr; }
    virtual bool HasActiveFace() { return GetFace() != nullptr; }
    // The footstep sound for the current floor, or the foot-scuff sound.
    virtual void PlayFootstep(bool /*scuff*/) {}
    // The speech position in the world and the character's own sound distances (1e9: none).
    virtual bool GetSpeechSoundPlacement(GVector3&, float&, float&) { return false; }

    // ---- what an autoscript asks of its actor (false: the actor cannot do it yet) ----
    virtual bool IsModelVisible() { return true; }
    virtual bool WalkTo(const char* /*position*/, const GNotification& /*notification*/,
                        bool /*startIdle*/, bool /*skipToView*/, bool /*autoscriptWalk*/) {
        return false;
    }
    virtual bool WalkToPoint(const GVector3& /*point*/, const GNotification& /*notification*/,
                             bool /*startIdle*/, bool /*skipToView*/, bool /*autoscriptWalk*/) {
        return false;
    }
    virtual void ClearMood() {}
    virtual void TurnHead(int /*x*/, int /*y*/, int /*ms*/) {}
    virtual void LookAtNoun(const char* /*noun*/, const char* /*look*/, float /*seconds*/) {}
    virtual void StopLookAt() {}
    // The fidget manager wants another fidget than the one running.
    virtual bool WantsFidgetSwitch() { return false; }
    virtual void RequestNewIdle(const char* /*file*/) {}
    // An autoscript of the actor has finished: its fidget states end and the actor is held.
    virtual void OnAutoScriptFinished() { mState = kStateHeld; }
    virtual bool IsInView(int /*noun*/, float /*halfAngle*/, float /*distance*/) { return false; }
    virtual GVector3 GetWalkerPosition() { return GVector3(); }

    int mState = kStateRest;
    ActorWalker* mpWalkerMgr = nullptr;
};
