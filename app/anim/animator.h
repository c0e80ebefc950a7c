#pragma once
// The game's manager of running 3D animations. Scripts, autoscripts, dialogue and actors ask it
// to play an engine animation; it wraps each in a record that knows the models and actors the
// animation drives, waits for the actors' fidgets to stop, stops conflicting animations, puts
// the actors back where they stood and tells the caller when the animation is over. It also
// keeps the actors of the current scene and gives each its per-frame update.
#include "app/anim/anim_record.h"
#include "engine/core/broadcast_target.h"
#include "engine/core/notify.h"

#include <deque>
#include <memory>
#include <vector>

class Actor;
class AnimActor;
class GPersistState;
class ModelObject;
class ParentControl;
class Ventrix;

class Animator : public GNotifyTarget, public BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()
    // The application's animator is a core object of saves (it lives as long as the game).
    explicit Animator(Ventrix& engine);
    ~Animator() override;

    // Joins (leaves) the game layer's broadcast targets; leaving stops every animation.
    void Init(ParentControl* gameLayer);
    void Shutdown();

    bool StartAnimation(GAnimationHandle handle, bool loop, const GNotification& notification,
                        bool moveAllowed, bool stopFidgets, bool fromAutoscr);
    bool StartAnimationByName(const char* name, bool loop, const GNotification& notification,
                              bool moveAllowed, bool stopFidgets, bool fromAutoscr);
    bool StartMorph(GAnimationHandle handle, int startFrame, int morphFrames,
                    const GNotification& notification);
    void StopAnimation(GAnimationHandle handle, int trackMask, bool sendNotify);
    void StopMorph(GAnimationHandle handle, bool sendNotify);
    void StopRecord(bool isMorph, GAnimationHandle handle, int trackMask, bool sendNotify);
    void StopAnimationOfModel(const ModelObject& model, int trackMask, bool sendNotify);
    void StopAllAnimations(int trackMask, bool sendNotify);
    void StopAllMorphAnimations(bool sendNotify);
    bool BlendToEnd(const ModelObject& model, int frames);

    bool IsAnimating(const ModelObject& model);
    bool IsModelNameAnimating(const char* name);
    AnimRecord* FindAnimRecord(const ModelObject& model);

    // ---- actors of the current scene ----
    // The game above asks for its actors: each finder answers with the actor as the game
    // knows it; the animation code's own finders answer with what it asks of an actor.
    void AddActor(AnimActor* actor);
    void RemoveActors();
    Actor* FindActorByModelName(const char* name) const;
    Actor* FindActorByNoun(int noun) const;
    AnimActor* FindAnimActorByModelName(const char* name) const;
    AnimActor* FindAnimActorByNoun(int noun) const;
    Actor* NextActor(const AnimActor* actor) const;
    Actor* PrevActor(const AnimActor* actor) const;
    void StopAllAndForgetActors();
    void StopAllAndRemoveActors();

    // Saved: the records (objects of their own, each with its animation by name, its actors
    // and the frame it had reached) and the actors.
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // After a load: the saved actors are listed and the restored records play on from their
    // frames.
    void OnGameLoaded();
    bool HasRecordOf(GAnimationHandle handle) const;

    void Notify(int code) override;
    void OnUpdate(int time) override;

    Ventrix& GetEngine() const { return mEngine; }
    ParentControl* GetGameLayer() const { return mGameLayer; }
    const std::vector<std::unique_ptr<AnimRecord>>& GetRecords() const { return mCurAnims; }
    std::vector<Actor*> GetActors() const;

private:
    friend class AnimRecord;
    AnimRecord* FindRecord(int id) const;
    // The first record whose models include the name.
    AnimRecord* FindRecordOfName(const char* name) const;
    void Remove(AnimRecord* record);

    Ventrix& mEngine;
    ParentControl* mGameLayer = nullptr;
    std::vector<std::unique_ptr<AnimRecord>> mCurAnims;
    std::deque<AnimActor*> mActors;
    // The actors a load read, listed once it has succeeded.
    std::vector<AnimActor*> mLoadedActors;
};
