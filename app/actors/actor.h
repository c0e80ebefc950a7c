#pragma once
// A scene model that is a character: it walks through its walker, and carries the slots for
// its fidgets, face, head turn and look-at. The animation code reaches an actor through
// AnimActor's operations, answered here; tests derive recording actors from them.
#include "app/actors/actor_walker.h"
#include "app/actors/walk_to_info.h"
#include "app/anim/anim_actor.h"
#include "engine/core/notify.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <memory>
#include <string>

class ActorFidget;
class ActorLookit;
class AutoScript;
class HeadTurn;
class LookTarget;
struct CharacterInfo;
struct FaceInfo;
class GPersistState;
class WalkWorld;
template <class T> class RefHolder;

class ActorFace;

// Who asks for a walk decides what happens around it (start idle, skip to view, autoscript).
struct WalkFlags {
    bool startIdle = true;
    bool skipToView = true;
    bool autoscriptWalk = false;

    // An action's approach.
    static WalkFlags Approach() { return {true, true, false}; }
    // A script command: skipped out of view only for the ego.
    static WalkFlags Script(bool ego) { return {true, ego, false}; }
    // The actor's own autoscript's walk node.
    static WalkFlags Autoscript() { return {false, false, true}; }
};

class Actor : public AnimActor {
    G_DECLARE_RUNTIME_CLASS()

public:
    Actor();
    Actor(std::string name, int type, int noun, std::uint32_t handle);
    // A scene's actor from its description record; its model is loaded in the scene.
    Actor(const ModelDesc& desc, std::uint32_t sceneHandle);
    ~Actor() override;

    // Looks the character up, builds the walker with its figure (none: the actor stands and
    // its requests arrive at once) and holds the actor.
    // Without `fidgets` the fidget manager is left to MakeFidgets.
    void Init(WalkWorld* world, std::unique_ptr<WalkFigure> figure, int layerTime,
              bool fidgets = true);
    // Reads the actor's idle, talk and listen autoscripts, and the animations they name.
    void MakeFidgets();
    void SetupCharacter(const CharacterInfo* info, int timeBlock);
    // After a load: the scene and the figure the save does not hold.
    void OnGameLoaded(WalkWorld* world, std::unique_ptr<WalkFigure> figure);
    ActorWalker* GetWalkerMgr() const { return mpWalkerMgr; }
    WalkWorld* GetWorld() const { return mWorld; }

    // ---- walking requests: each hands its notification on, or sends it at once ----
    bool WalkTo(const char* position, GAutoNotification notification, WalkFlags flags);
    bool WalkNear(const char* position, GAutoNotification notification, WalkFlags flags);
    bool WalkNearModel(const ModelObject& model, GAutoNotification notification, WalkFlags flags);
    bool WalkToRegion(const char* region, GAutoNotification notification, WalkFlags flags);
    void TurnToModel(const ModelObject& model, GAutoNotification notification, bool startIdle);
    bool WalkToSeeModel(const ModelObject& model, GAutoNotification notification, WalkFlags flags);
    bool WalkToAnimation(const char* animation, GAutoNotification notification, WalkFlags flags);
    bool WalkToPoint(const GVector3& point, GAutoNotification notification, WalkFlags flags);
    void TurnToPosition(const char* position);
    // The records the requests hand to the walker; false when the target is missing.
    bool MakeWalkTo(const char* position, WalkToInfo& info) const;
    bool MakeWalkNear(const char* position, WalkToInfo& info) const;
    bool MakeWalkNearModel(const ModelObject& model, WalkToInfo& info) const;
    bool MakeWalkToRegion(const char* region, WalkToInfo& info) const;
    bool MakeTurnToModel(const ModelObject& model, WalkToInfo& info) const;
    bool MakeWalkToSeeModel(const ModelObject& model, WalkToInfo& info) const;
    bool MakeWalkToAnimation(const char* animation, WalkToInfo& info) const;
    static WalkToInfo MakeWalkToPoint(const GVector3& point);

    // The animation code's walk requests (an autoscript's walk node).
    bool WalkTo(const char* position, const GNotification& notification, bool startIdle,
                bool skipToView, bool autoscriptWalk) override;
    bool WalkToPoint(const GVector3& point, const GNotification& notification, bool startIdle,
                     bool skipToView, bool autoscriptWalk) override;
    // The walker around the animator's animations.
    void StopWalkForAnimation(bool keep) override;
    void MoveToSavedPosition() override;
    void RestoreSavedPosition() override;

    // ---- per frame ----
    void Update(int now) override;
    int GetState() override { return mState; }
    void SetState(int state) override { mState = state; }
    Actor* GetActor() override { return this; }

    // ---- interrupting and fidgets: each forwards to the fidget manager, or sends its
    // notification at once without one. Kinds: 0 idle, 1 listen, 2 talk. ----
    void Interrupt(GAutoNotification notification) override;
    void Interrupt(GAutoNotification notification, bool flagA, bool flagB);
    void StopFidget(const GNotification& notification) override;
    void StopFidget(const GNotification& notification, bool flagA, bool flagB);
    // The walker at a walk's end (kind 0 with mbStartIdle).
    void StartFidget(int kind);
    void StartFidget(int kind, const GNotification& notification);
    void SetFidget(int kind, const std::string& file, const GNotification& notification);
    void ClearFidget(int kind, const GNotification& notification);
    // Dialogue lines: now when the actor is at rest, else remembered for when it is.
    void RequestFidget(int kind);
    bool ApplyRequestedFidget();
    int GetFidgetState() const;
    ActorFidget* GetFidgetMgr() const { return mpFidgetMgr; }
    void PauseFidget();
    void ResumeFidget();
    // The autoscript interpreter between two nodes: true when the fidget manager has just
    // switched to the remembered fidget, so the asking script does not go on.
    bool WantsFidgetSwitch() override;
    void RequestNewIdle(const char* file) override;
    // An autoscript of the actor has finished: its fidget states end and the actor is held,
    // unless another of its fidgets plays by then.
    void OnAutoScriptFinished(const AutoScript* script) override;
    void StopAll();

    // ---- face, head and look-at ----
    const char* GetCharacterName() const override { return mName.c_str(); }
    virtual ActorFace* GetFace() { return mpFace; }
    bool HasActiveFace() override;
    // Builds the face anew for the character (none: the actor has no face).
    void SetupFace(const RefHolder<FaceInfo>& info, const CharacterInfo* character);
    // The face alone made anew (a change of surface quality): head turn and look-at go on.
    void RebuildFace(const RefHolder<FaceInfo>& info, const CharacterInfo* character);
    // Repaints the face texture when something on the face changed.
    void DrawFace();
    // The animation code's face calls, handed to GetFace().
    bool HasFace() override { return GetFace() != nullptr; }
    void FaceSetMood(const char* name) override;
    void FacePlayExpression(const char* name) override;
    void FaceLoadMood(const char* name) override;
    void FaceLoadExpression(const char* name) override;
    void FaceBlink(std::uint32_t animation) override;
    void FaceGlance(GPoint from, GPoint to, int duration, int priority) override;
    void FaceSetMouth(const char* shape) override;
    std::string FaceMouthName() override;
    void FaceSetTexture(int part, int hidden, const char* sprite,
                        const FaceTextureOptions& options) override;
    void FaceClearTexture(int part) override;
    void FacePreloadSprite(int part, const char* sprite) override;
    void FaceLockSprite(int part, const char* sprite) override;
    void FaceUnlockSprite(int part, const char* sprite) override;
    // The face's mood back to none, when the face is active.
    void ClearMood() override;
    // A turn by percentages of the head's range for ms (0: until the next). A waiter is told
    // when the turn ends, at once when the actor has no head to turn.
    void TurnHead(int x, int y, int ms, const GNotification& done = GNotification()) override;
    void StopLookAt() override { LookitCancel(); }
    // Builds the head turn from the model's head animations (none when the character has no
    // turnable head or they do not load), then the look-at.
    void SetupHead(const CharacterInfo* character);
    // A head turn made elsewhere (tests); none removes it. The look-at is made again.
    void SetHeadTurn(std::unique_ptr<HeadTurn> head);
    // The look-at, when the face is active or the head turns; else none.
    void SetupLookit();
    HeadTurn* GetHeadTurn() const { return mpHeadTurn; }
    ActorLookit* GetLookit() const { return mpLookit; }
    // Modes per part: 0 leave, 1 follow, 2 hold, 3 centre and hold, 4 release.
    void Lookit(int eyesMode, int headMode, int bodyMode, const RefHolder<LookTarget>& target,
                int durationMs, int quick);
    void LookitCancel();
    bool IsHeadTurning() const;
    void PauseHeadTurn();
    void ResumeHeadTurn();
    // Puts the actor at a point at once, its head straight at rest there.
    void PlaceAt(const GVector3& point, float heading);
    // A world point in the head's frame (x right, y up, z ahead).
    GVector3 WorldToHead(const GVector3& point);
    // Turns the actor where it stands, unless a turn to about that heading is on its way.
    void TurnBodyTo(float heading);
    GVector3 GetEyePosition() const;
    GVector3 GetHeadPosition() const;

    // ---- sounds and placement ----
    // The footstep sound for the current floor, or the foot-scuff sound.
    void PlayFootstep(bool scuff) override;
    // The speech position in the world and the character's own sound distances (1e9: none).
    bool GetSoundSource(GVector3& position, float& minDistance, float& maxDistance) override;
    bool IsModelVisible() override { return ModelObject::IsVisible() || mHandle == 0; }
    // Whether the animator plays an animation on the actor's model.
    bool IsAnimatedByAnimator();
    // Whether the noun lies within halfAngle of where the actor faces, nearer than distance.
    bool IsFacing(int noun, float halfAngle, float distance) override;
    GVector3 GetWalkerPosition() override {
        return mpWalkerMgr ? mpWalkerMgr->GetPosition() : GVector3();
    }
    bool GetHeading(float& heading) const override;
    // The view an inspection of the actor takes: the authored one, else one from a little
    // to the side of its front, turned by quarter turns while the camera's boundaries keep
    // the eye out (unset when the scene has no box for the actor).
    InspectAngle GetActorCameraAngle() const;
    void SetShoeType(const std::string& name);
    // Dresses the actor for the time block: its clothes animation, when it has one.
    void PlayClothesAnim();

    static bool PersistMembers(void* object, GPersistState& state, int version);
    // The class's footstep distances.
    static bool PersistStatics(GPersistState& state, int version);

    int mState = kStateHeld;
    int mNextState = kStateHeld;
    int mLastUpdateTime = 0;
    ActorFidget* mpFidgetMgr = nullptr; // owned
    ActorWalker* mpWalkerMgr = nullptr; // owned unless a test lends one
    ActorFace* mpFace = nullptr;        // owned; rebuilt after loading, never saved
    HeadTurn* mpHeadTurn = nullptr;     // owned; rebuilt after loading, never saved
    ActorLookit* mpLookit = nullptr;    // owned; rebuilt after loading, never saved
    std::string mInitIdleFidget;
    std::string mInitTalkFidget;
    std::string mInitListenFidget;
    std::string mClothesAnm;
    std::string mShoeType;
    std::string mCharacterShoeType;
    float mWalkerHeight = 0.0f;
    // The head's base as a save read it ("initModel", "initEyePos", "initHeading"): an actor
    // loaded without a walker turns its head from there.
    std::string mInitModel;
    GVector3 mInitEyePos = kWalkUnsetVector;
    float mInitHeading = 0.0f;
    int mStartTurnRightFrame = 0;
    float mSoundMinDistance = 1.0e9f;
    float mSoundMaxDistance = 1.0e9f;
    bool mHasCharacter = false;

    // Footstep sound distances of every actor.
    static float footMinDist;
    static float footMaxDist;

protected:
    // A test's walker that the actor does not own.
    void LendWalker(ActorWalker* walker) {
        mpWalkerMgr = walker;
        mOwnsWalker = false;
    }

private:
    // Deletes the face and makes one for the face record (none when it has no face).
    void MakeFace(const RefHolder<FaceInfo>& info, const CharacterInfo* character);
    bool MakePositionWalk(const char* position, float accuracy, float headingTolerance, int exact,
                          WalkToInfo& info) const;
    bool SendOrHand(bool made, const WalkToInfo& info, GAutoNotification& notification,
                    WalkFlags flags);
    WalkWorld* mWorld = nullptr;
    bool mOwnsWalker = false;
};
