#pragma once
// The action manager: one noun-verb-case action at a time, as a small step machine resumed by
// notifications to itself. A step notification carries the action's id in its high half, so
// that one left over from a replaced action is ignored. The same machine runs the ego's walk
// to a floor point and script text that other parts of the game run as an action.

#include "app/actions/nvc_action.h"
#include "engine/core/callback.h"
#include "engine/core/notify.h"

#include <cstdint>
#include <deque>
#include <string>

struct GVector3;
class NounList;
class NounObject;

// What the action manager asks of the running game. Until the game installs its own, a quiet
// world answers: no ego, no scene, scripts that finish at once, nothing counted.
class ActionWorld {
public:
    virtual ~ActionWorld() = default;
    // ---- the ego ----
    virtual bool HasEgo();
    virtual int GetEgoNoun();
    // The ego plays a fidget that must finish before it can walk.
    virtual bool IsEgoInComplexFidget();
    // Stops that fidget; the notification comes when it has stopped (posted at once here).
    virtual void StopEgoFidget(const GNotification& notify);
    // One walking request of the ego (an approach type and its target). True when the request
    // took the notification; false leaves it to the caller to post.
    virtual bool RequestApproach(int approach, const std::string& target,
                                 const GNotification& notify);
    // ---- scripts ----
    // Runs the text; a text that does not compile has its notification posted at once.
    virtual void RunScript(const std::string& text, const GNotification& notify);
    virtual bool PreloadScript(const std::string& text);
    virtual void FreezeTime();
    virtual void ThawTime();
    // ---- the game ----
    virtual bool HasScene();
    virtual float GetFieldOfView();
    virtual void SetFieldOfView(float fov);
    virtual void IncTopicCount(int noun, int verb);
    virtual void IncChatCount(int noun);
    virtual int GetActorSex(int noun);
    // A conversation is running (the conversation manager comes with dialogue).
    virtual bool IsInConversation();
    // Ends the current conversation and posts the notification when done (at once here).
    virtual void EndConversation(const GNotification& notify);
    // The fingerprint screen is on top; it hears a finished action on the crow or the dagger.
    virtual bool IsFingerprintOnTop();
    virtual void NotifyFingerprint(int code);
    virtual void PushState(int state);
    virtual void PopState(int state);
    virtual void SendStateMessage(int code);
    // Hands a callback to the callback manager; without one it is dropped.
    virtual void SubmitCallback(std::unique_ptr<Callback> callback);
    // The verb chooser again for the noun, in topic mode.
    virtual void ReopenTopics(NounObject* object);
    // The game's own view (the scene or an inset) is the screen on top: no inventory, close-up
    // or other screen a script or the player opened covers it.
    virtual bool IsGameViewOnTop();
};

// Reopens the verb chooser in topic mode once the action that asked for it has fully ended:
// it waits out the delivery pass in which it was handed over, and while a screen a topic's
// script opened (the inventory, say) covers the game's view, the topics wait for it to close.
class TopicPopupCallback : public Callback {
    G_DECLARE_RUNTIME_CLASS()
    explicit TopicPopupCallback(NounObject* object = nullptr);
    ~TopicPopupCallback() override;
    void Run() override;
    bool IsReady() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    NounObject* mpObj = nullptr;

private:
    bool mOffered = false;
};

class ActionMgr : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum State : int {
        kIdle = 0,
        kBeginning = 1,
        kApproaching = 2,
        kRunningScript = 3,
        kFinishing = 4,
    };
    // Noun 1065 "VEXIL_COMMAND": what actions run from script text are started on.
    static constexpr int kVexilCommandNoun = 1065;

    ActionMgr();
    explicit ActionMgr(LoadPath path);
    ~ActionMgr() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Null puts the quiet world back. The caller keeps ownership.
    static void SetWorld(ActionWorld* world);
    static ActionWorld& GetWorld();

    // The player's choice of a verb on a noun; true when something was started.
    bool ExecuteAction(int noun, int verb, NounObject* object = nullptr, bool unused = false,
                       bool allowEasySkip = false);
    // Starts that very action; false when the current one can't be cancelled.
    bool StartAction(const NVCAction& action, NounObject* object);
    bool CanStartAction() const;
    bool CancelAction();
    // The current action is forgotten (its pending steps become stale); a waiting caller gets
    // its notification now. The locks stay.
    void ResetAction();
    // The game ends: the locks come off and every step still on its way goes stale.
    void DropLocks();
    // The floor-click walk: ends at once while the ego walks on.
    void WalkEgoTo(const GVector3& point);
    bool ExecuteVexilCommand(const std::string& text, bool allowEasySkip,
                             const GNotification* notify);
    bool ExecuteCallVexil(const std::string& file, const std::string& function, bool allowEasySkip,
                          const GNotification* notify);
    bool HasValidCase(int noun, int verb) const;
    bool PreloadAction(int noun, int verb, int caseId);
    bool PreloadActionScript(const NVCAction& action);
    NounList* GetCurrentNouns() const;
    void PushNouns(NounList* nouns);
    void PopNouns();
    void TakeSkipLock();
    // Lets go of the skip lock alone; the action plays on under its own lock.
    void ReleaseSkipLock();
    // The camera was cut or glided to another view while an action plays: that view's field of
    // view is the one the action puts back at its end (a dialogue camera's own, say, or the
    // room's once the conversation has ended), not the one the script began with.
    void NoteCameraView(float fov);

    void Notify(int code) override;
    void OnStep(int step);

    std::uint16_t GetActionId() const { return mActionID; }
    int GetState() const { return mCurrentState; }
    const NVCAction& GetCurrentAction() const { return mCurrentAction; }
    NounObject* GetCurrentObject() const { return mpCurrentObject; }
    bool HoldsActionLock() const { return mActionLock; }
    bool HoldsSkipLock() const { return mSkipLock; }
    std::size_t GetNounDepth() const { return mCurrentNouns.size(); }

private:
    void BeginAction();
    void ApproachAction();
    void DoApproach();
    void RunScriptStep();
    void StartActionScript();
    void FinishAction();
    void EndAction();
    void ClearAction();
    bool TryFallback(int noun, int verb, NounObject* object, bool allowEasySkip);
    // The object of a noun in the current noun list, or null.
    NounObject* ObjectOf(int noun) const;
    // The noun whose topics decide whether a conversation goes on, or null.
    NounObject* TalkedTo(const NVCAction& action, NounObject* object) const;
    GNotification StepNotification(int step) const;
    void PostStep(int step);
    void SetLock(bool& held, int state, bool on);
    void SendExtNotify();

    std::uint16_t mActionID = 0;
    int mCurrentState = kIdle;
    NVCAction mCurrentAction;
    float mSnapshotFOV = 0.0f;
    bool mActionLock = false;
    bool mSkipLock = false;
    std::deque<NounList*> mCurrentNouns;
    NounObject* mpCurrentObject = nullptr;
    GAutoNotification mExtNotify;
    NounObject* mpVexilCommandNoun = nullptr;
};

// The application's action manager, or null.
ActionMgr* GetActionMgr();
