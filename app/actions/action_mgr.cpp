/*
 * Carries out one action at a time: finds the row for a noun and verb, brings the ego into place,
 * runs the row's script, then updates counters, conversation and topics. Work that takes time is
 * handed to the ActionWorld with a notification that comes back through Notify and selects the
 * next step: 1 approach, 2 script, 3 finish, 4 end. That notification carries the action's id, so
 * raising the id is enough to abandon an action. The current action, its object, the state and two
 * lock flags are shared by all the steps.
 */
#include "app/actions/action_mgr.h"

#include "app/actions/fixed_nouns.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "engine/core/hook_slot.h"
#include "engine/core/vector3.h"
#include "engine/core/ventrix.h"

#include <cstdio>

namespace {

// Verbs, nouns and cases of the vocabulary with fixed roles here.
constexpr int kVerbAnyInvItem = 4;
constexpr int kVerbFingerprintKit = 69;
constexpr int kVerbScanner = 197;
constexpr int kVerbFingerprintMatch = 300;
constexpr int kVerbTalk = 303;
constexpr int kVerbChat = 344;
constexpr int kNounCrow = 306;
constexpr int kNounDagger = 313;
constexpr int kCaseAll = 83;
// Game states of the locks.
constexpr int kPlayingActionState = 1;
constexpr int kSkippingActionState = 2;
// UI state messages.
constexpr int kStateActionScript = 7;
constexpr int kStateActionCleared = 8;

GRuntimeClass* const kActionMgrBases[] = {&GNotifyTarget::sRuntimeClass};
GRuntimeClass* const kPopupBases[] = {&Callback::sRuntimeClass};

void* CreateActionMgr() {
    return new ActionMgr(GNotifyTarget::LoadPath{});
}
void* CreatePopup() {
    return new TopicPopupCallback;
}

// An invalid notification or a missing engine makes this do nothing, so callers can pass on an
// unset notification without testing it.
void Post(const GNotification& n) {
    if (Ventrix* engine = GetEngine(); engine != nullptr && n.IsValid())
        engine->PostNotify(n);
}

bool IsTopicVerb(int verb) {
    return VerbTable::Get().IsTopic(verb);
}

} // namespace

// ---- the quiet world ----

bool ActionWorld::HasEgo() {
    return false;
}
int ActionWorld::GetEgoNoun() {
    return 0;
}
bool ActionWorld::IsEgoInComplexFidget() {
    return false;
}
// Posts at once, as RunScript and EndConversation below do: the action waits for this step, and
// without the post it would never leave its state.
void ActionWorld::StopEgoFidget(const GNotification& notify) {
    Post(notify);
}
// False tells DoApproach that nobody will report the arrival, so it posts the script step itself.
bool ActionWorld::RequestApproach(int, const std::string&, const GNotification&) {
    return false;
}
void ActionWorld::RunScript(const std::string&, const GNotification& notify) {
    Post(notify);
}
bool ActionWorld::PreloadScript(const std::string&) {
    return true;
}
void ActionWorld::FreezeTime() {}
void ActionWorld::ThawTime() {}
bool ActionWorld::HasScene() {
    return false;
}
float ActionWorld::GetFieldOfView() {
    return 0.0f;
}
void ActionWorld::SetFieldOfView(float) {}
void ActionWorld::IncTopicCount(int, int) {}
void ActionWorld::IncChatCount(int) {}
int ActionWorld::GetActorSex(int) {
    return 0;
}
bool ActionWorld::IsInConversation() {
    return false;
}
void ActionWorld::EndConversation(const GNotification& notify) {
    Post(notify);
}
bool ActionWorld::IsFingerprintOnTop() {
    return false;
}
void ActionWorld::NotifyFingerprint(int) {}
void ActionWorld::PushState(int) {}
void ActionWorld::PopState(int) {}
void ActionWorld::SendStateMessage(int) {}
void ActionWorld::SubmitCallback(std::unique_ptr<Callback>) {}
void ActionWorld::ReopenTopics(NounObject*) {}
// True by default, because false would hold back topic popups and keep FinishAction from ending a
// conversation when nobody was talked to.
bool ActionWorld::IsGameViewOnTop() {
    return true;
}

// ---- TopicPopupCallback ----

GRuntimeClass TopicPopupCallback::sRuntimeClass("TopicPopupCallback", 1, sizeof(TopicPopupCallback),
                                                GRuntimeClass::kDefaultOrder, &CreatePopup,
                                                &TopicPopupCallback::PersistMembers, nullptr, 1,
                                                kPopupBases, &DeleteInstance<TopicPopupCallback>);

TopicPopupCallback::TopicPopupCallback(NounObject* object) : mpObj(object) {
    sRuntimeClass.AddInstance(this);
}
TopicPopupCallback::~TopicPopupCallback() {
    sRuntimeClass.RemoveInstance(this);
}
void TopicPopupCallback::Run() {
    ActionMgr::GetWorld().ReopenTopics(mpObj);
}
bool TopicPopupCallback::IsReady() {
    // Handed over while the action is still being cleared: the chooser opens on the next
    // delivery pass, after the action's end. A screen the topic's script opened over the
    // game's view takes the player's clicks and keys until it closes; the topics open then,
    // on the game's view, rather than over that screen where they would take its input. The
    // fingerprint kit is the exception: its question of whose a print is is answered by a
    // topic chosen while the kit stays on top, so those topics open over it.
    const bool ready = mOffered && (ActionMgr::GetWorld().IsGameViewOnTop() ||
                                    ActionMgr::GetWorld().IsFingerprintOnTop());
    // Set after the answer is worked out: the first call returns false whatever is on top, and
    // later calls depend on the screens alone.
    mOffered = true;
    return ready;
}

// ---- ActionMgr ----

GRuntimeClass ActionMgr::sRuntimeClass("ActionMgr", 5, sizeof(ActionMgr),
                                       GRuntimeClass::kDefaultOrder, &CreateActionMgr,
                                       &ActionMgr::PersistMembers, nullptr, 1, kActionMgrBases,
                                       &DeleteInstance<ActionMgr>);

void ActionMgr::SetWorld(ActionWorld* world) {
    HookSlot<ActionWorld>::Install(world);
}

ActionWorld& ActionMgr::GetWorld() {
    return HookSlot<ActionWorld>::Get();
}

ActionMgr::ActionMgr() {
    sRuntimeClass.AddInstance(this);
    mpVexilCommandNoun =
        new NounObject(kVexilCommandNoun, NounTable::GetName(kVexilCommandNoun), 0);
}

// The loading path only registers the instance; unlike the default constructor it creates no
// command noun here.
ActionMgr::ActionMgr(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

// Held locks are given back first so the world's state stack stays balanced, and a caller still
// waiting on a command is notified rather than left hanging.
ActionMgr::~ActionMgr() {
    SetLock(mActionLock, kPlayingActionState, false);
    SetLock(mSkipLock, kSkippingActionState, false);
    delete mpVexilCommandNoun;
    mpVexilCommandNoun = nullptr;
    SendExtNotify();
    sRuntimeClass.RemoveInstance(this);
}

// Pushes or pops a state only when the flag changes. Callers may therefore release a lock they
// don't hold, and taking one twice still pushes a single state.
void ActionMgr::SetLock(bool& held, int state, bool on) {
    if (held == on)
        return;
    held = on;
    if (on)
        GetWorld().PushState(state);
    else
        GetWorld().PopState(state);
}

// The stored notification is copied and cleared before it is posted, so the same waiter can't be
// told twice.
void ActionMgr::SendExtNotify() {
    GNotification n = mExtNotify;
    mExtNotify.Clear();
    mExtNotify.mAutoSend = true;
    Post(n);
}

// Packs the action id into the upper 16 bits and the step into the lower 16: id 5 with step 3
// gives 0x50003, or 327683. Notify takes the two apart again.
GNotification ActionMgr::StepNotification(int step) const {
    return GNotification(this, static_cast<int>((static_cast<std::uint32_t>(mActionID) << 16) |
                                                static_cast<std::uint32_t>(step)));
}

void ActionMgr::PostStep(int step) {
    Post(StepNotification(step));
}

// Looks only in the list on top of the stack; null when no list is pushed.
NounObject* ActionMgr::ObjectOf(int noun) const {
    NounList* nouns = GetCurrentNouns();
    return nouns != nullptr ? nouns->GetObject(noun) : nullptr;
}

// Decides whose topics follow an action. A talker named by the row wins over the clicked object;
// otherwise only topic verbs and the talk verb count, and the rest give null. FinishAction and
// ClearAction both ask this, so a change here affects both the conversation's end and the popup.
NounObject* ActionMgr::TalkedTo(const NVCAction& action, NounObject* object) const {
    if (action.mBody.talker != 0)
        return ObjectOf(action.mBody.talker);
    if (IsTopicVerb(action.mVerb) || action.mVerb == kVerbTalk)
        return object;
    return nullptr;
}

// ---- starting ----

bool ActionMgr::ExecuteAction(int noun, int verb, NounObject* object, bool, bool allowEasySkip) {
    if (!CanStartAction())
        return false;
    NVCAction action;
    action.mAllowEasySkip = allowEasySkip;
    // The object stays local until an action starts: a click that finds nothing must not
    // spoil the action that is still approaching.
    if (object == nullptr)
        object = ObjectOf(noun);
    if (object == nullptr)
        return false;
    if (object->FindCase(verb, action)) {
        // Set again after FindCase has filled in the action, so the caller's choice holds whatever
        // the row carried.
        action.mAllowEasySkip = allowEasySkip;
        return StartAction(action, object);
    }
    return TryFallback(noun, verb, object, allowEasySkip);
}

// Reached when the noun has no case of its own for the verb. The row comes from a generic noun,
// but the action starts on the object originally asked for.
bool ActionMgr::TryFallback(int noun, int verb, NounObject* object, bool allowEasySkip) {
    auto tryOn = [&](int fallbackNoun, int fallbackVerb) {
        NounObject* fallback = ObjectOf(fallbackNoun);
        NVCAction action;
        if (fallback == nullptr || !fallback->FindCase(fallbackVerb, action))
            return false;
        action.mAllowEasySkip = allowEasySkip;
        return StartAction(action, object);
    };
    // Sex 1 or 2 always uses the any-item verb on the generic male or female noun; only the
    // default branch uses fallbackVerb. The fingerprint kit on a noun of sex 0 thus looks up verb
    // 69 on kNounAnyObject, and on sex 1 verb 4 on kNounAnyMaleChar.
    auto bySex = [&](int fallbackVerb) {
        switch (GetWorld().GetActorSex(noun)) {
        case 1:
            return tryOn(kNounAnyMaleChar, kVerbAnyInvItem);
        case 2:
            return tryOn(kNounAnyFemaleChar, kVerbAnyInvItem);
        default:
            return tryOn(kNounAnyObject, fallbackVerb);
        }
    };
    switch (verb) {
    case kVerbFingerprintKit: {
        // The kit used on the ego looks for the ego's own any-item row and never reaches the
        // generic nouns.
        if (GetWorld().HasEgo() && noun == GetWorld().GetEgoNoun()) {
            NVCAction action;
            if (!object->FindCase(kVerbAnyInvItem, action))
                return false;
            action.mAllowEasySkip = allowEasySkip;
            return StartAction(action, object);
        }
        return bySex(kVerbFingerprintKit);
    }
    case kVerbScanner:
        return tryOn(kNounAnyObject, kVerbScanner);
    case kVerbAnyInvItem:
        return bySex(kVerbAnyInvItem);
    case kVerbTalk: {
        // Talking needs no row: with a valid topic, an action without a script is made up and sent
        // straight to the finish step, and ClearAction then offers the topics. Without a topic
        // nothing is touched.
        if (!object->HasValidTopic())
            return false;
        // A new id first: a late step of the replaced action must not finish this one.
        ResetAction();
        mpCurrentObject = object;
        mCurrentAction = NVCAction{};
        mCurrentAction.mNoun = noun;
        mCurrentAction.mVerb = kVerbTalk;
        mCurrentAction.mCase = kCaseAll;
        mCurrentAction.mAllowEasySkip = allowEasySkip;
        mCurrentState = kRunningScript;
        PostStep(3);
        return true;
    }
    default:
        return false;
    }
}

// Expects the caller to have checked CanStartAction, because CancelAction drops a running action
// as readily as an approaching one. A null object is looked up from the action's noun and may stay
// null.
bool ActionMgr::StartAction(const NVCAction& action, NounObject* object) {
    if (!CancelAction())
        return false;
    if (object == nullptr)
        object = ObjectOf(action.mNoun);
    mpCurrentObject = object;
    mCurrentAction = action;
    BeginAction();
    return true;
}

// An approaching action may be replaced; one that is beginning, running its script or finishing
// may not.
bool ActionMgr::CanStartAction() const {
    return mCurrentAction.IsEmpty() || mCurrentState == kIdle || mCurrentState == kApproaching;
}

// When idle there is nothing to abandon, so the id stays as it is and no waiter is notified.
bool ActionMgr::CancelAction() {
    if (mCurrentState != kIdle)
        ResetAction();
    return mCurrentAction.IsEmpty();
}

// Raising the id makes steps still under way for the old action stale, and Notify will drop them.
// Locks and mpCurrentObject are left alone here; DropLocks clears those as well.
void ActionMgr::ResetAction() {
    ++mActionID;
    mCurrentAction = NVCAction{};
    mCurrentState = kIdle;
    // A caller waiting on the dropped action gets its notification now instead of never.
    if (mExtNotify.IsValid())
        SendExtNotify();
}

void ActionMgr::DropLocks() {
    SetLock(mSkipLock, kSkippingActionState, false);
    SetLock(mActionLock, kPlayingActionState, false);
    mpCurrentObject = nullptr;
    ResetAction();
}

// ---- the steps ----

void ActionMgr::Notify(int code) {
    // Unsigned, so the shift brings in zeros: an id of 0x8000 or more makes the code negative, and
    // a signed shift would not give the id back.
    const auto bits = static_cast<std::uint32_t>(code);
    if ((bits >> 16) == mActionID)
        OnStep(static_cast<int>(bits & 0xFFFFu));
}

// Step 1 follows a stopped fidget, 2 an approach, 3 a script and 4 the conversation's end. Other
// numbers are ignored.
void ActionMgr::OnStep(int step) {
    switch (step) {
    case 1:
        ApproachAction();
        break;
    case 2:
        RunScriptStep();
        break;
    case 3:
        FinishAction();
        break;
    case 4:
        EndAction();
        break;
    default:
        break;
    }
}

void ActionMgr::BeginAction() {
    // CancelAction leaves the id unchanged when idle, so it is raised here to tell this action's
    // steps from those of the one before.
    ++mActionID;
    mCurrentState = kBeginning;
    const NVCActionBody& body = mCurrentAction.mBody;
    if (GetWorld().HasEgo() && GetWorld().IsEgoInComplexFidget() &&
        body.egoApproach != ApproachType_NoApproach && !body.egoTarget.empty()) {
        // Held only while the fidget winds down; ApproachAction, reached through step 1, releases
        // it.
        SetLock(mActionLock, kPlayingActionState, true);
        GetWorld().StopEgoFidget(StepNotification(1));
        return;
    }
    ApproachAction();
}

void ActionMgr::ApproachAction() {
    mCurrentState = kApproaching;
    // The game goes back to its previous state while the ego walks: the player may start
    // another action, which replaces this one.
    SetLock(mSkipLock, kSkippingActionState, false);
    SetLock(mActionLock, kPlayingActionState, false);
    const NVCActionBody& body = mCurrentAction.mBody;
    // Without an ego, an approach type or a target there is nothing to wait for, and the script
    // step runs within this same call.
    if (GetWorld().HasEgo() && body.egoApproach != ApproachType_NoApproach &&
        !body.egoTarget.empty()) {
        DoApproach();
        return;
    }
    RunScriptStep();
}

// Step 2 must arrive whatever the approach type: the world sends it when it takes the request, and
// otherwise it is posted at the end of this method.
void ActionMgr::DoApproach() {
    const GNotification step = StepNotification(2);
    const NVCActionBody& body = mCurrentAction.mBody;
    bool taken = false;
    switch (body.egoApproach) {
    case ApproachType_WalkTo:
    case ApproachType_WalkToAnim:
    case ApproachType_WalkNear:
    case ApproachType_WalkNearModel:
    case ApproachType_WalkToRegion:
    case ApproachType_TurnToModel:
    case ApproachType_WalkToSee:
        taken = GetWorld().RequestApproach(body.egoApproach, body.egoTarget, step);
        break;
    case ApproachType_TurnTo:
    // Since taken stays false here, the script step is posted at once and does not wait for the
    // turn or the walk to end.
    case ApproachType_UserWalk:
        // These requests take no notification.
        GetWorld().RequestApproach(body.egoApproach, body.egoTarget, GNotification());
        break;
    default:
        break;
    }
    if (!taken)
        Post(step);
}

// Remembers the field of view before the script can change it, for EndAction to restore. An action
// without a script goes on to finish directly.
void ActionMgr::RunScriptStep() {
    mCurrentState = kRunningScript;
    if (GetWorld().HasScene())
        mSnapshotFOV = GetWorld().GetFieldOfView();
    if (!mCurrentAction.mBody.action.empty())
        StartActionScript();
    else
        FinishAction();
}

void ActionMgr::StartActionScript() {
    // Time stays frozen from the preload until the script has been handed over, so both calls must
    // remain inside the freeze and thaw pair.
    GetWorld().FreezeTime();
    PreloadActionScript(mCurrentAction);
    SetLock(mActionLock, kPlayingActionState, true);
    GetWorld().SendStateMessage(kStateActionScript);
    GetWorld().RunScript(mCurrentAction.mBody.action, StepNotification(3));
    GetWorld().ThawTime();
}

void ActionMgr::FinishAction() {
    mCurrentState = kFinishing;
    const int noun = mCurrentAction.mNoun;
    const int verb = mCurrentAction.mVerb;
    // Counted before HasValidTopic is asked below, so a case that depends on these counts sees
    // this topic or chat included.
    if (IsTopicVerb(verb))
        GetWorld().IncTopicCount(noun, verb);
    else if (verb == kVerbChat)
        GetWorld().IncChatCount(noun);
    NounObject* talked = TalkedTo(mCurrentAction, mpCurrentObject);
    // The conversation ends when nobody was talked to or the person has no topic left; otherwise
    // it stays open for the popup.
    bool ends = talked == nullptr || !talked->HasValidTopic();
    // An item picked up or looked at in the inventory a topic's script opened is no turning
    // away from the person talked to: the talk waits under that screen for its topics.
    if (ends && talked == nullptr && !GetWorld().IsGameViewOnTop())
        ends = false;
    // Comes after the tests above because it overrides them: with the fingerprint screen on top,
    // the crow and the dagger end the conversation even if topics remain.
    if (GetWorld().IsFingerprintOnTop() && verb != kVerbTalk &&
        (noun == kNounCrow || noun == kNounDagger)) {
        ends = true;
        GetWorld().NotifyFingerprint(verb == kVerbFingerprintMatch ? 1001 : 1000);
    }
    const GNotification step = StepNotification(4);
    // EndConversation reports step 4 when it is done. With no scene, or a talk that goes on, the
    // step is posted directly so that EndAction still follows.
    if (ends && GetWorld().HasScene())
        GetWorld().EndConversation(step);
    else
        Post(step);
}

// Makes a view set during the script or the finish the one to keep. If the snapshot was 60 and 45
// is noted, EndAction compares with 45 and does not go back to 60. In other states it is ignored,
// since RunScriptStep takes a fresh snapshot in a scene.
void ActionMgr::NoteCameraView(float fov) {
    if (mCurrentState == kRunningScript || mCurrentState == kFinishing)
        mSnapshotFOV = fov;
}

void ActionMgr::EndAction() {
    if (GetWorld().HasScene() && GetWorld().GetFieldOfView() != mSnapshotFOV)
        GetWorld().SetFieldOfView(mSnapshotFOV);
    ClearAction();
    mCurrentState = kIdle;
    // Sent last, once the action is cleared and the state idle, so a waiter that starts another
    // command is not refused.
    SendExtNotify();
}

void ActionMgr::ClearAction() {
    // Copies are taken because TalkedTo needs the action and its object after the members have
    // been emptied.
    const NVCAction action = mCurrentAction;
    NounObject* object = mpCurrentObject;
    SetLock(mSkipLock, kSkippingActionState, false);
    SetLock(mActionLock, kPlayingActionState, false);
    mCurrentAction = NVCAction{};
    mpCurrentObject = nullptr;
    NounObject* talked = TalkedTo(action, object);
    // Asked afresh instead of relying on FinishAction's answer, since the conversation's end may
    // have come between the two steps.
    if (talked != nullptr && talked->HasValidTopic())
        GetWorld().SubmitCallback(std::make_unique<TopicPopupCallback>(talked));
    GetWorld().SendStateMessage(kStateActionCleared);
}

// ---- other entries ----

void ActionMgr::WalkEgoTo(const GVector3& point) {
    // Drops the current action in whatever state it is, without asking CanStartAction, and does so
    // even when there is no ego to walk.
    ResetAction();
    if (!GetWorld().HasEgo())
        return;
    char text[96];
    // The point travels as target text: (1, 0, 2.5) becomes "1.000000,0.000000,2.500000". Text
    // longer than the buffer is cut, not written past its end.
    std::snprintf(text, sizeof text, "%f,%f,%f", static_cast<double>(point.x),
                  static_cast<double>(point.y), static_cast<double>(point.z));
    NVCAction action;
    action.mBody.egoTarget = text;
    action.mBody.egoApproach = ApproachType_UserWalk;
    action.mAllowEasySkip = true;
    StartAction(action, nullptr);
}

// Runs script text as an action on the manager's own noun object. A given notification is posted
// in both outcomes: at once on refusal, or when the action ends or is dropped.
bool ActionMgr::ExecuteVexilCommand(const std::string& text, bool allowEasySkip,
                                    const GNotification* notify) {
    NVCAction action;
    action.mNoun = kVexilCommandNoun;
    action.mBody.action = text;
    action.mAllowEasySkip = allowEasySkip;
    // CanStartAction has to come first, because StartAction alone would cancel a script that is
    // still running.
    if (!CanStartAction() || !StartAction(action, mpVexilCommandNoun)) {
        // Refused: the caller's waiter goes on at once.
        if (notify != nullptr)
            Post(*notify);
        return false;
    }
    // The end is always a posted step, so the notification is in place before it.
    if (notify != nullptr) {
        // Stored only after StartAction: cancelling an approaching action sends whatever
        // mExtNotify holds, so storing it earlier would report this command as done before it ran.
        static_cast<GNotification&>(mExtNotify) = *notify;
        mExtNotify.mAutoSend = false;
    }
    return true;
}

bool ActionMgr::ExecuteCallVexil(const std::string& file, const std::string& function,
                                 bool allowEasySkip, const GNotification* notify) {
    // The names go into script text between quotes: a quote or a backslash would end them.
    for (const std::string* name : {&file, &function})
        if (name->find_first_of("\"\\") != std::string::npos) {
            if (notify != nullptr)
                Post(*notify);
            return false;
        }
    // For file A and function B the text is: wait CallVexil("A", "B").
    const std::string text = "wait CallVexil(\"" + file + "\", \"" + function + "\")";
    return ExecuteVexilCommand(text, allowEasySkip, notify);
}

// Searches into a scratch action and starts nothing. TryFallback's generic nouns are not
// considered, so ExecuteAction can succeed where this returns false.
bool ActionMgr::HasValidCase(int noun, int verb) const {
    NounObject* object = ObjectOf(noun);
    NVCAction action;
    return object != nullptr && object->FindCase(verb, action);
}

// Takes the row of the given case through FindGivenCase. False when the noun or row is not found;
// a row without a script counts as preloaded.
bool ActionMgr::PreloadAction(int noun, int verb, int caseId) {
    NounObject* object = ObjectOf(noun);
    NVCAction action;
    if (object == nullptr || !object->FindGivenCase(verb, caseId, action))
        return false;
    return PreloadActionScript(action);
}

bool ActionMgr::PreloadActionScript(const NVCAction& action) {
    return action.mBody.action.empty() || GetWorld().PreloadScript(action.mBody.action);
}

NounList* ActionMgr::GetCurrentNouns() const {
    return mCurrentNouns.empty() ? nullptr : mCurrentNouns.back();
}

// Keeps the pointer without owning it, so the list must outlive its place on the stack.
void ActionMgr::PushNouns(NounList* nouns) {
    mCurrentNouns.push_back(nouns);
}

// Removes whichever list is on top, so pushes and pops must nest; on an empty stack it does
// nothing.
void ActionMgr::PopNouns() {
    if (!mCurrentNouns.empty())
        mCurrentNouns.pop_back();
}

// Need not be paired strictly with ReleaseSkipLock: ApproachAction, ClearAction and DropLocks
// release this lock too, and a later release then does nothing.
void ActionMgr::TakeSkipLock() {
    SetLock(mSkipLock, kSkippingActionState, true);
}

void ActionMgr::ReleaseSkipLock() {
    SetLock(mSkipLock, kSkippingActionState, false);
}
