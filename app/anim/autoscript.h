#pragma once
// The running form of a ".gas" autoscript: the idle behaviour of an actor or a prop. Each wake-up
// runs the instant nodes in one go up to a node that has to wait (an animation, a walk, a
// dialogue, a timed wait), starts it with a wake-up that brings the script back, and returns.
// Stopping lets the current animation end; a complex script (walks or clean-up lines) ends with
// a clean-up run by a second script object.
#include "app/anim/autoscript_nodes.h"
#include "app/anim/cscript.h"
#include "engine/core/runtime_class.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AnimActor;
class AnimProp;
class LineSource;
class AutoScript;
class GPersistState;

// What a clean-up does when the idle is interrupted (USE / USETALK lines).
struct CleanupRecord {
    GVector3 mg3InterruptPos;
    std::string msInterruptPos;
    render::GAnimationHandle mhEndAnim = 0;
    std::string msNewIdle;
    int msSetFlag = -1;
    int msClearFlag = -1;
    bool mbEndAtIPos = false;
    bool mbIPosExists = false;
    bool mbClearMood = false;
    std::map<std::string, std::string> mAnimMap;
};

class CleanupScript : public CScript {
    G_DECLARE_RUNTIME_CLASS()

public:
    // A null script makes the empty clean-up a load fills.
    CleanupScript(AutoScript* script, bool normal);
    ~CleanupScript() override;
    int Step(int state) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);
    AutoScript* mScript;
    bool mIsNormal;
};

class AutoScript : public CScript {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr int kRegisterCount = 15;
    // Instant nodes one wake-up may run before it gives the game a millisecond.
    static constexpr int kInstantNodeLimit = 1000;
    // Step status of a walk node without an actor.
    enum : int { kStepNoActor = 1 };

    explicit AutoScript(AnimProp* prop);
    explicit AutoScript(AnimActor* actor);
    ~AutoScript() override;
    // Whether the script (and its clean-up) goes into saves: an actor's script does once its
    // owner saves it and claims it back at a load.
    void SetSaved(bool saved);

    void Clear();
    // Reads the file through the current file manager; false on a read error (logged with
    // file and line) or when the file cannot be opened.
    // A reading for a load (stageCommands false) leaves the stage's dialogue cameras as the
    // save holds them.
    bool Load(const char* fileName, bool restricted, bool stageCommands = true);
    bool LoadFrom(LineSource& source, const char* fileName, bool restricted,
                  bool stageCommands = true);

    void Start() override;
    int Step(int state) override;
    void OnLoaded(Layer* timeSource) override;
    void Suspend();
    void Resume() override;
    LabelNode* FindLabel(const std::string& name) const;

    // A save holds the script by its file and where it stands: the nodes are read again from
    // the file on loading. Only a prop's script is saved (it has an owner that claims it).
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // ---- stopping and clean-up ----
    void Stop(GNotification notification);
    void Halt();
    virtual void Cancel(GNotification notification);
    void BeginCleanup(GNotification notification, GNotification cleanupNotification, bool puppet);
    void Finish();
    void SetExtNotify(GNotification notification);
    void SendExtNotify();
    void StartCleanupScript();
    void WalkToInterruptPos(GNotification notification, bool alternative);
    bool HasEndAnim(bool alternative) const;
    // The record names a place to walk back to when interrupted (a position, or a point that
    // is not the origin), as its clean-up would walk to.
    bool HasInterruptPos(bool alternative) const;
    int CleanupStep(int state, bool normal);

    // ---- what the reader left ----
    ScrNode* GetHeader() const { return mpHdr; }
    int GetRegister(int index) const { return miRegisters[index]; }
    // The register index of a letter, -1 when the file names no such register.
    int FindRegister(char letter) const;
    bool IsReadError() const { return mbReadError; }
    int GetReadErrorLine() const { return mReadErrorLine; }

    std::string mFileName;
    AnimProp* mpParent = nullptr;
    AnimActor* mpActorParent = nullptr;
    ScrNode* mpHdr = nullptr;
    ListNode* mpLabelList = nullptr;
    ScrNode* mpCurrent = nullptr;
    ScrNode* mpPrevNodeToAffectModel = nullptr;
    std::array<int, kRegisterCount> miRegisters{};
    bool mbReadError = false;
    render::GAnimationHandle mhCurAnim = 0;
    bool mStop = false;
    bool mFinishing = false;
    GAutoNotification mExtNotify;
    int mRunning = 0;
    int mCleanupState = 0;
    bool mbIsComplex = false;
    CleanupRecord mstCleanup;
    CleanupRecord mstAltCleanup;
    bool mbPuppetCleanup = false;
    bool mbAltCleanupExists = false;
    GAutoNotification mCleanupNotify;
    std::unique_ptr<CleanupScript> mCleanUpScr;
    bool mbDoCleanUp = false;
    render::GAnimationHandle mhPrevAnim = 0;
    render::GAnimationHandle mhNextAnim = 0;
    using TriggerMap = std::map<std::string, std::pair<float, std::string>>;
    TriggerMap mNearMap;
    ScrNode* mpNearTarget = nullptr;
    bool mbCheckNear = false;
    int mNearNounTwo = 0;
    TriggerMap mNotNearMap;
    ScrNode* mpNotNearTarget = nullptr;
    bool mbCheckNotNear = false;
    int mNotNearNounTwo = 0;
    TriggerMap mViewMap;
    ScrNode* mpViewTarget = nullptr;
    bool mbCheckView = false;
    float mViewDistance = 2147483648.0f;

    // The reader's register letters, in order of first appearance.
    std::string mRegisterLetters;
    // Every node of the script (list, alternatives, label list), owned here.
    std::vector<std::unique_ptr<ScrNode>> mNodes;

    // Takes the node into the script's keeping and appends it to the list.
    template <class Node> Node* Append(std::unique_ptr<Node> node) {
        Node* raw = Keep(std::move(node));
        Link(raw);
        return raw;
    }
    template <class Node> Node* Keep(std::unique_ptr<Node> node) {
        Node* raw = node.get();
        mNodes.push_back(std::move(node));
        return raw;
    }
    void Link(ScrNode* node);

private:
    friend class AutoScriptReader;
    const CleanupRecord& RecordInUse() const;
    CleanupRecord& RecordInUse();
    void PlayOrSkip(AnimNode& node);
    // Runs the triggers and gives the node the script goes on with.
    ScrNode* RunTriggers(ScrNode* next);
    ScrNode* TestTrigger(const TriggerMap& map, int nounTwo, bool nearer, bool& armed);
    ScrNode* TestView();
    bool NounPosition(int noun, bool sceneModelOfName, const std::string& name, GVector3& out);
    ScrNode* Jump(const std::string& label, LabelNode* target);
    void WakeAfter(int ms) { WaitFor(ms); }
    int mReadErrorLine = 0;
    // Links of the clean-up's animation chain followed so far.
    int mCleanupLinks = 0;
    // Cleanup helpers.
    void CleanupWake();
    void CleanupGoTo(int state);
    void CleanupPlay(render::GAnimationHandle handle);
    render::GAnimationHandle MappedAnim(const CleanupRecord& record, const std::string& name);
};
