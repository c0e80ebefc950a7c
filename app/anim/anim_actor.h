#pragma once
// What the animation code asks of a character: its walks, fidgets, head, sounds and face. The
// animator, the autoscripts and the animation events hold characters through this. It has no
// data and no class record of its own, so a character's saved form is the actor's alone.
#include "app/anim/anim_prop.h"
#include "engine/core/notify.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <string>

class Actor;
class AutoScript;

// Face texture options of a face part.
struct FaceTextureOptions {
    bool mMask = false;
    float mScaleU = 1.0f;
    float mScaleV = 1.0f;
    std::uint32_t mMaskBitmap = 0; // 8-bit bitmap handle
    bool mMaskLoaded = false;
};

class AnimActor : public AnimProp {
public:
    // GetState(): what the actor is doing.
    enum : int {
        kStateFidget = 0,   // running its fidget autoscript
        kStateWalking = 1,  // walking on a request that is not its autoscript's
        kStateAutoWalk = 2, // walking for its own autoscript
        kStateHeld = 3,     // at rest, no fidget
    };

    using AnimProp::AnimProp;

    // The character as the game above the animation code knows it.
    virtual Actor* GetActor() = 0;
    virtual void SetState(int state) = 0;
    virtual const char* GetCharacterName() const = 0;

    // ---- walking ----
    // An autoscript's walk node.
    virtual bool WalkTo(const char* position, const GNotification& notification, bool startIdle,
                        bool skipToView, bool autoscriptWalk) = 0;
    virtual bool WalkToPoint(const GVector3& point, const GNotification& notification,
                             bool startIdle, bool skipToView, bool autoscriptWalk) = 0;
    virtual GVector3 GetWalkerPosition() = 0;
    // An animation takes the actor over: its walk stops, and with keep its present pose is kept
    // as the saved position (without, none is kept). Nothing when the actor has no walker.
    virtual void StopWalkForAnimation(bool keep) = 0;
    // The actor at the saved position, heading unchanged; nothing without a walker.
    virtual void MoveToSavedPosition() = 0;
    // The actor at the saved position and heading; nothing without a walker or a saved one.
    virtual void RestoreSavedPosition() = 0;

    // ---- fidgets ----
    virtual void StopFidget(const GNotification& notification) = 0;
    virtual bool WantsFidgetSwitch() = 0;
    virtual void RequestNewIdle(const char* file) = 0;
    virtual void OnAutoScriptFinished(const AutoScript* script) = 0;

    // ---- head, sounds and sight ----
    virtual void TurnHead(int x, int y, int ms, const GNotification& done = GNotification()) = 0;
    virtual void StopLookAt() = 0;
    virtual void PlayFootstep(bool scuff) = 0;
    virtual bool GetSoundSource(GVector3& position, float& minDistance, float& maxDistance) = 0;
    virtual bool IsModelVisible() = 0;
    virtual bool IsFacing(int noun, float halfAngle, float distance) = 0;

    // ---- the face: each call does nothing when the actor has none ----
    virtual bool HasFace() = 0;
    virtual bool HasActiveFace() = 0;
    virtual void ClearMood() = 0;
    virtual void FaceSetMood(const char* name) = 0;
    virtual void FacePlayExpression(const char* name) = 0;
    // Loads the mood's or the expression's animations ahead of their use.
    virtual void FaceLoadMood(const char* name) = 0;
    virtual void FaceLoadExpression(const char* name) = 0;
    virtual void FaceBlink(std::uint32_t animation) = 0;
    virtual void FaceGlance(GPoint from, GPoint to, int duration, int priority) = 0;
    virtual void FaceSetMouth(const char* shape) = 0;
    // The mouth sprites' common name; empty without a face.
    virtual std::string FaceMouthName() = 0;
    virtual void FaceSetTexture(int part, int hidden, const char* sprite,
                                const FaceTextureOptions& options) = 0;
    virtual void FaceClearTexture(int part) = 0;
    // A face event's sprite ahead of its frame: loaded, locked or unlocked as the part draws it.
    virtual void FacePreloadSprite(int part, const char* sprite) = 0;
    virtual void FaceLockSprite(int part, const char* sprite) = 0;
    virtual void FaceUnlockSprite(int part, const char* sprite) = 0;
};
