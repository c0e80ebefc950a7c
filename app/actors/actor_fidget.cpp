#include "app/actors/actor_fidget.h"

#include "app/actors/actor.h"
#include "app/actors/walk_world.h"
#include "app/anim/autoscript.h"
#include "engine/core/string_utils.h"

namespace {

void* CreateActorFidget() {
    return new ActorFidget(GNotifyTarget::LoadPath{});
}

GRuntimeClass* const kActorFidgetBases[] = {G_RUNTIME_CLASS(GNotifyTarget)};

int StateOfKind(int kind, const AutoScript* idle) {
    switch (kind) {
    case ActorFidget::kKindTalk:
        return ActorFidget::kTalk;
    case ActorFidget::kKindListen:
        return ActorFidget::kListen;
    default:
        return idle != nullptr && idle->mbIsComplex ? ActorFidget::kIdleComplex
                                                    : ActorFidget::kIdle;
    }
}

bool IsIdleState(int state) {
    return state == ActorFidget::kIdle || state == ActorFidget::kIdleComplex;
}

} // namespace

GRuntimeClass ActorFidget::sRuntimeClass("ActorFidget", 4, sizeof(ActorFidget),
                                         GRuntimeClass::kDefaultOrder, &CreateActorFidget,
                                         &ActorFidget::PersistMembers, nullptr, 1,
                                         kActorFidgetBases, &DeleteInstance<ActorFidget>);

ActorFidget::ActorFidget() {
    sRuntimeClass.AddInstance(this);
}

ActorFidget::ActorFidget(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

ActorFidget::ActorFidget(const std::string& idle, const std::string& talk,
                         const std::string& listen, Actor* actor)
    : mpParent(actor) {
    sRuntimeClass.AddInstance(this);
    mConstructing = true;
    mpIdleScr = MakeScript(idle);
    mpTalkScr = MakeScript(talk);
    mpListenScr = MakeScript(listen.empty() ? talk : listen);
    mConstructing = false;
}

ActorFidget::~ActorFidget() {
    // The scripts' own waiters hear of their end as they go.
    delete mpIdleScr;
    delete mpTalkScr;
    delete mpListenScr;
    mExtNotify.Send();
    sRuntimeClass.RemoveInstance(this);
}

AutoScript*& ActorFidget::Slot(int kind) {
    return kind == kKindTalk ? mpTalkScr : kind == kKindListen ? mpListenScr : mpIdleScr;
}

AutoScript* ActorFidget::GetScript(int kind) const {
    return kind == kKindTalk ? mpTalkScr : kind == kKindListen ? mpListenScr : mpIdleScr;
}

AutoScript* ActorFidget::GetPlayingScript() const {
    switch (mFidgetState) {
    case kIdle:
    case kIdleComplex:
        return mpIdleScr;
    case kTalk:
        return mpTalkScr;
    case kListen:
        return mpListenScr;
    default:
        return nullptr;
    }
}

bool ActorFidget::IsInComplexFidget() const {
    if (mFidgetState == kIdleComplex)
        return true;
    const AutoScript* playing = GetPlayingScript();
    return playing != nullptr && playing->mbIsComplex && IsRunning(playing);
}

bool ActorFidget::IsIdleWalking() const {
    return mpIdleScr != nullptr && mpIdleScr->mpCurrent != nullptr &&
           mpIdleScr->mpCurrent->mNodeType == kNodeWalkTo && IsRunning(mpIdleScr);
}

AutoScript* ActorFidget::MakeScript(const std::string& file) {
    if (file.size() <= 1 || mpParent == nullptr) {
        return nullptr;
    }
    auto* script = new AutoScript(mpParent);
    if (!script->Load(file.c_str(), false)) {
        // The reader has said what was wrong with the file; the fidget stays empty.
        delete script;
        return nullptr;
    }
    // The fidget saves its scripts and claims them back at a load.
    script->SetSaved(true);
    return script;
}

bool ActorFidget::IsWalkerStanding() const {
    const ActorWalker* walker = mpParent != nullptr ? mpParent->GetWalkerMgr() : nullptr;
    return walker == nullptr || walker->GetState() == ActorWalker::kIdle;
}

bool ActorFidget::IsRunning(const AutoScript* script) const {
    // An idle walking back counts as running: what is asked of it waits as for a clean-up.
    return script != nullptr && (script->IsRunning() || script->IsPaused() || script->mRunning ||
                                 (script == mpIdleScr && IsWalkingBack()));
}

bool ActorFidget::IsWalkingBack() const {
    return mpIdleScr != nullptr && IsIdleState(mFidgetState) && mAttSentCount != 0 &&
           mpParent != nullptr && mpParent->mState == Actor::kStateAutoWalk &&
           mpIdleScr->mRunning == 0 && !mpIdleScr->IsRunning() && !mpIdleScr->IsPaused();
}

void ActorFidget::SetActorState(int state) {
    if (mpParent != nullptr) {
        mpParent->mState = state;
    }
}

void ActorFidget::HaltPlaying() {
    if (AutoScript* playing = GetPlayingScript()) {
        playing->Halt();
    }
}

void ActorFidget::Post(int code) {
    ++mAttSentCount;
    GNotification(this, code).Send();
}

void ActorFidget::StartScript(int kind, AutoScript* script) {
    mFidgetState = StateOfKind(kind, mpIdleScr);
    SetActorState(Actor::kStateFidget);
    script->Start();
}

// ---------------------------------------------------------------- requests

void ActorFidget::StartFidget(int kind, GNotification notification) {
    AutoScript* script = GetScript(kind);
    if (script == nullptr || IsRunning(script)) {
        notification.Send();
        return;
    }
    if (IsWalkingBack()) {
        // Stopping that walk would leave the idle unfinished for good: the talk or listen starts
        // once the idle is back at its place, as one asked for over any walk.
        mNextFidgetState = kind == kKindTalk ? kTalk : kListen;
        notification.Send();
        return;
    }
    if (!IsWalkerStanding()) {
        mpParent->GetWalkerMgr()->Stop();
    }
    if (mFidgetState != kNone) {
        if (mFidgetState == kIdleComplex) {
            // The new fidget starts when the idle has walked back and finished.
            OnInterrupt(kind == kKindTalk ? kTalk : kListen, notification, false);
            return;
        }
        HaltPlaying();
    }
    StartScript(kind, script);
    notification.Send();
}

void ActorFidget::RequestFidget(int kind) {
    const auto remember = [&] {
        if (kind == kKindTalk) {
            mNextFidgetState = kTalk;
        } else if (kind == kKindListen) {
            mNextFidgetState = kListen;
        }
    };
    if (!IsWalkerStanding()) {
        remember();
        return;
    }
    WalkWorld* world = mpParent != nullptr ? mpParent->GetWorld() : nullptr;
    if (mFidgetState != kNone) {
        if (world != nullptr && world->IsInAction()) {
            remember();
        }
        return;
    }
    if (world != nullptr && !world->AllowsFidgets()) {
        return;
    }
    StartFidget(kind, GNotification());
}

bool ActorFidget::ApplyNextFidget() {
    if (!IsWalkerStanding() || (mFidgetState != kTalk && mFidgetState != kListen) ||
        (mpIdleScr != nullptr && mpIdleScr->mbIsComplex)) {
        return false;
    }
    if (mNextFidgetState == mFidgetState || mNextFidgetState == kNone) {
        return false;
    }
    const int next = mNextFidgetState;
    mNextFidgetState = kNone;
    StartFidget(next == kTalk ? kKindTalk : kKindListen, GNotification());
    return true;
}

void ActorFidget::StartAtRest(int kind) {
    if (mNextFidgetState == kTalk || mNextFidgetState == kListen) {
        kind = mNextFidgetState == kTalk ? kKindTalk : kKindListen;
        mNextFidgetState = kNone;
    }
    StartFidget(kind, GNotification());
}

bool ActorFidget::OnActorAtRest() {
    if (mFidgetState != kNone || mAttSentCount != 0 || mpParent == nullptr ||
        mpParent->mState != Actor::kStateHeld || !IsWalkerStanding()) {
        return false;
    }
    if (mNextFidgetState != kTalk && mNextFidgetState != kListen) {
        return false;
    }
    const int next = mNextFidgetState;
    mNextFidgetState = kNone;
    StartFidget(next == kTalk ? kKindTalk : kKindListen, GNotification());
    return true;
}

void ActorFidget::StopNow() {
    if (mFidgetState >= kIdle && mFidgetState <= kListen) {
        HaltPlaying();
    }
    mFidgetState = mNextFidgetState = kNone;
    SetActorState(Actor::kStateHeld);
}

void ActorFidget::StopFidget(int flags, GNotification notification) {
    if (mpParent != nullptr && mpParent->mState == Actor::kStateHeld) {
        notification.Send();
        return;
    }
    AutoScript* playing = GetPlayingScript();
    if (playing != nullptr && playing->mbIsComplex && IsRunning(playing)) {
        // The notification waits until the fidget has walked back and finished. Once asked to
        // finish, it is not asked again: its clean-up would begin anew and its first report
        // come before it has walked back.
        if (mAttSentCount != 0) {
            if (notification.IsValid()) {
                mExtNotify.Send();
                mExtNotify = GAutoNotification(notification);
            }
            return;
        }
        OnInterrupt(kCodeEnded, notification, (flags & kFlagPuppet) != 0);
        return;
    }
    const int was = mFidgetState;
    if (playing != nullptr) {
        playing->Stop(notification);
    } else {
        notification.Send();
    }
    mFidgetState = mNextFidgetState = kNone;
    SetActorState(Actor::kStateHeld);
    if ((flags & kFlagDelete) != 0 && playing != nullptr) {
        AutoScript*& slot = Slot(was == kTalk     ? kKindTalk
                                 : was == kListen ? kKindListen
                                                  : kKindIdle);
        if (slot == playing) {
            slot = nullptr;
        }
        // A listen fidget read from the talk file is a script of its own.
        delete playing;
    }
}

void ActorFidget::OnInterrupt(int targetState, GNotification notification, bool puppet) {
    if (notification.IsValid()) {
        mExtNotify.Send();
        mExtNotify = GAutoNotification(notification);
    }
    AutoScript* playing = GetPlayingScript();
    ++mAttSentCount;
    if (playing == nullptr) {
        GNotification(this, targetState).Send();
        return;
    }
    // A complex script posts the code when its clean-up has ended, a simple one at once.
    if (playing->mbIsComplex) {
        playing->BeginCleanup(GNotification(), GNotification(this, targetState), puppet);
    } else {
        playing->BeginCleanup(GNotification(this, targetState), GNotification(), puppet);
    }
}

void ActorFidget::InterruptWalk(GNotification notification, bool puppet) {
    AutoScript* idle = mpIdleScr;
    // A record without a place would send the actor to the origin of the scene.
    if (idle == nullptr || !IsIdleState(mFidgetState) || !idle->HasInterruptPos(puppet)) {
        OnInterrupt(kCodeEnded, notification, puppet);
        return;
    }
    if (notification.IsValid()) {
        mExtNotify.Send();
        mExtNotify = GAutoNotification(notification);
    }
    // The end of the walk back reports as a finished clean-up would; until then the actor
    // answers further interrupts at once.
    ++mAttSentCount;
    idle->WalkToInterruptPos(GNotification(this, kCodeEnded), puppet);
}

void ActorFidget::ClearFidget(int kind, GNotification notification) {
    const bool playing = (kind == kKindIdle && IsIdleState(mFidgetState)) ||
                         (kind == kKindListen && mFidgetState == kListen) ||
                         (kind == kKindTalk && mFidgetState == kTalk);
    if (playing) {
        StopFidget(0, notification);
        return;
    }
    AutoScript*& slot = Slot(kind);
    delete slot;
    slot = nullptr;
    notification.Send();
}

void ActorFidget::SetFidget(const std::string& file, int kind, GNotification notification) {
    if (file.empty()) {
        ClearFidget(kind, notification);
        return;
    }
    AutoScript*& slot = Slot(kind);
    if (kind != kKindIdle) {
        if (slot != nullptr && EqualNoCase(slot->mFileName, file)) {
            notification.Send();
            return;
        }
        const bool playing = mFidgetState == StateOfKind(kind, mpIdleScr);
        if (slot != nullptr) {
            if (playing) {
                slot->Halt();
            }
            slot->Stop(notification);
            delete slot;
        } else {
            notification.Send();
        }
        slot = MakeScript(file);
        if (playing) {
            mFidgetState = kNone;
            SetActorState(Actor::kStateHeld);
            if (slot != nullptr) {
                StartScript(kind, slot);
            }
        }
        return;
    }
    if (mAttSentCount == 0) {
        msSetFilename = file;
    }
    if (IsRunning(mpIdleScr) && mpIdleScr->mbIsComplex && IsIdleState(mFidgetState)) {
        if (mAttSentCount == 0) {
            OnInterrupt(kCodeInstallIdle, notification, false);
        } else if (notification.IsValid()) {
            mExtNotify.Send();
            mExtNotify = GAutoNotification(notification);
        }
        return;
    }
    const bool wasPlaying = IsIdleState(mFidgetState);
    if (mpIdleScr != nullptr) {
        mpIdleScr->Halt();
        delete mpIdleScr;
        mpIdleScr = nullptr;
    }
    if (wasPlaying) {
        mFidgetState = kNone;
        SetActorState(Actor::kStateHeld);
    }
    mpIdleScr = MakeScript(msSetFilename);
    msSetFilename.clear();
    if (mpIdleScr != nullptr && mpParent != nullptr && mpParent->mState == Actor::kStateHeld &&
        mFidgetState != kTalk && mFidgetState != kListen && !mConstructing) {
        StartScript(kKindIdle, mpIdleScr);
    }
    notification.Send();
}

void ActorFidget::RequestNewIdle(const std::string& file) {
    msSetFilename = file;
    Post(kCodeNewIdle);
}

void ActorFidget::PauseIdle() {
    if (mpIdleScr != nullptr && IsRunning(mpIdleScr)) {
        mpIdleScr->Suspend();
    }
}

void ActorFidget::ResumeIdle() {
    if (mpIdleScr != nullptr && mpIdleScr->IsPaused()) {
        mpIdleScr->Resume();
    }
    // The idle's walk has ended and the idle goes on its round: a talk or listen remembered
    // over that walk (a line spoken meanwhile) had its moment. Kept, it would take the place
    // of the idle at whatever rest came next, the line long over, and nothing would end it.
    // One asked to finish (walking back in its clean-up) keeps it: it starts once the idle
    // has finished.
    if (mAttSentCount == 0 && (mNextFidgetState == kTalk || mNextFidgetState == kListen)) {
        mNextFidgetState = kNone;
    }
}

bool ActorFidget::PlaysOtherThan(const AutoScript* script) const {
    const AutoScript* playing = GetPlayingScript();
    return playing != nullptr && playing != script && IsRunning(playing);
}

void ActorFidget::OnScriptFinished() {
    // While a finish that this object asked for is under way, its code decides what follows.
    if (mAttSentCount == 0) {
        mFidgetState = kNone;
    }
}

void ActorFidget::Notify(int code) {
    if (mAttSentCount > 0) {
        --mAttSentCount;
    }
    switch (code) {
    case kCodeEnded:
        // The finished idle's clean-up may have handed over to another idle (NEWIDLE), which
        // started when it was installed; when no one waits to have the actor to themselves, the
        // actor goes on in it rather than standing where the clean-up left it for good.
        if (IsIdleState(mFidgetState) && IsRunning(mpIdleScr) && !mExtNotify.IsValid()) {
            break;
        }
        mFidgetState = kNone;
        SetActorState(Actor::kStateHeld);
        mExtNotify.Send();
        if (mpIdleScr != nullptr) {
            mpIdleScr->Halt();
        }
        break;
    case kCodeInstallIdle: {
        // The complex idle has finished: the actor is free again, so the idle installed next
        // starts at once (NEWIDLE from a walking idle relies on it).
        mFidgetState = kNone;
        SetActorState(Actor::kStateHeld);
        GNotification waiting;
        mExtNotify.Detach(waiting);
        if (msSetFilename.empty()) {
            // Installed already by a later request.
            waiting.Send();
        } else {
            SetFidget(msSetFilename, kKindIdle, waiting);
        }
        break;
    }
    case kCodeStartTalk:
    case kCodeStartListen: {
        mFidgetState = kNone;
        GNotification waiting;
        mExtNotify.Detach(waiting);
        StartFidget(code == kCodeStartTalk ? kKindTalk : kKindListen, waiting);
        break;
    }
    case kCodeNewIdle:
        // Of two NEWIDLE in one frame the first delivery installs the later file.
        if (!msSetFilename.empty()) {
            SetFidget(msSetFilename, kKindIdle, GNotification());
        }
        break;
    default:
        break;
    }
}
