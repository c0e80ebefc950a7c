// Stopping an autoscript, and the clean-up that takes an actor out of a complex idle.
#include "app/anim/anim_actor.h"
#include "app/anim/autoscript.h"
#include "app/anim/autoscript_host.h"

CleanupScript::CleanupScript(AutoScript* script, bool normal)
    : CScript(0, GNotification(), script != nullptr ? script->GetTimeSource() : nullptr),
      mScript(script), mIsNormal(normal) {
    GInstanceRecord* record = sRuntimeClass.AddInstance(this);
    if (script == nullptr)
        return;
    // A clean-up is saved exactly when its script is.
    const GInstanceRecord* owner = AutoScript::sRuntimeClass.FindInstance(script);
    if (record != nullptr && owner != nullptr && owner->mKind == kInstanceGhost)
        record->mKind = kInstanceGhost;
    // The clean-up sends the script's clean-up notification when it ends.
    mExtNotify = script->mCleanupNotify;
    mExtNotify.mAutoSend = false;
    script->mCleanupNotify.Clear();
}

CleanupScript::~CleanupScript() {
    sRuntimeClass.RemoveInstance(this);
}

int CleanupScript::Step(int state) {
    return mScript != nullptr ? mScript->CleanupStep(state, mIsNormal) : 2;
}

void AutoScript::SetExtNotify(GNotification notification) {
    mExtNotify.Send();
    mExtNotify = GAutoNotification(notification);
}

void AutoScript::SendExtNotify() {
    mExtNotify.Send();
}

void AutoScript::Stop(GNotification notification) {
    mStop = mFinishing = true;
    if (!notification.IsValid())
        SendExtNotify();
    else
        SetExtNotify(notification);
    // A script that is not running has nothing to end: the stopper goes on at once.
    if (!IsRunning() && !IsPaused()) {
        Finish();
        return;
    }
    mState = 0;
    AutoScriptHost& host = GetAutoScriptHost();
    if (mpActorParent != nullptr) {
        if (!host.IsAnimating(*mpActorParent))
            WaitFor(1);
        host.BlendToEnd(*mpActorParent);
    } else if (mpParent == nullptr || !host.IsModelNameAnimating(mpParent->mName.c_str())) {
        WaitFor(1);
    }
}

void AutoScript::Halt() {
    if (mhCurAnim != 0) {
        GetAutoScriptHost().StopAnimation(mhCurAnim);
        mhCurAnim = 0;
        mFinishing = false;
    }
    if (mCleanUpScr)
        mCleanUpScr->Reset();
    CScript::Reset();
    mRunning = 0;
}

void AutoScript::Cancel(GNotification notification) {
    mStop = true;
    if (mbIsComplex && mRunning != 0) {
        BeginCleanup(notification, GNotification(), false);
        return;
    }
    if (mhCurAnim != 0) {
        GetAutoScriptHost().StopAnimation(mhCurAnim);
        mhCurAnim = 0;
        mFinishing = false;
    }
    if (!notification.IsValid()) {
        mRunning = 0;
        CScript::Reset();
    } else {
        SetExtNotify(notification);
        Finish();
    }
}

void AutoScript::BeginCleanup(GNotification notification, GNotification cleanupNotification,
                              bool puppet) {
    mbPuppetCleanup = puppet;
    if (notification.IsValid())
        SetExtNotify(notification);
    if (cleanupNotification.IsValid()) {
        mCleanupNotify.Send();
        mCleanupNotify = GAutoNotification(cleanupNotification);
    }
    if (!mbIsComplex) {
        Finish();
        return;
    }
    mbDoCleanUp = true;
    if (mpActorParent != nullptr)
        GetAutoScriptHost().BlendToEnd(*mpActorParent);
}

void AutoScript::Finish() {
    if (mpActorParent != nullptr)
        mpActorParent->OnAutoScriptFinished(this);
    SendExtNotify();
    mFinishing = false;
    mRunning = 0;
    Cancel(GNotification());
}

void AutoScript::StartCleanupScript() {
    CScript::Reset();
    mRunning = 2;
    mbDoCleanUp = false;
    mCleanupLinks = 0;
    mCleanUpScr = std::make_unique<CleanupScript>(this, !(mbPuppetCleanup && mbAltCleanupExists));
    mCleanUpScr->Start();
}

void AutoScript::WalkToInterruptPos(GNotification notification, bool alternative) {
    mRunning = 0;
    mhCurAnim = 0;
    Cancel(GNotification());
    const CleanupRecord& r = alternative && mbAltCleanupExists ? mstAltCleanup : mstCleanup;
    // Without an actor whoever waits goes on at once; a walk request takes the notification
    // over and sends it itself when it cannot walk, so it is not sent twice.
    if (mpActorParent == nullptr) {
        notification.Send();
        return;
    }
    if (!r.msInterruptPos.empty())
        mpActorParent->WalkTo(r.msInterruptPos.c_str(), notification, false, false, true);
    else
        mpActorParent->WalkToPoint(r.mg3InterruptPos, notification, false, false, true);
}

bool AutoScript::HasEndAnim(bool alternative) const {
    const CleanupRecord& r = alternative && mbAltCleanupExists ? mstAltCleanup : mstCleanup;
    return r.mhEndAnim != 0;
}

bool AutoScript::HasInterruptPos(bool alternative) const {
    const CleanupRecord& r = alternative && mbAltCleanupExists ? mstAltCleanup : mstCleanup;
    return r.mbEndAtIPos && r.mbIPosExists &&
           (!r.msInterruptPos.empty() || r.mg3InterruptPos != GVector3());
}

void AutoScript::CleanupWake() {
    if (mCleanUpScr)
        mCleanUpScr->WaitFor(1);
}

void AutoScript::CleanupGoTo(int state) {
    if (!mCleanUpScr)
        return;
    mCleanUpScr->mState = state - 1;
    mCleanUpScr->WaitFor(1);
}

void AutoScript::CleanupPlay(render::GAnimationHandle handle) {
    AutoScriptHost& host = GetAutoScriptHost();
    if (!mCleanUpScr)
        return;
    if (!host.HasAnimation(handle)) {
        CleanupWake();
        return;
    }
    host.StartAnimation(handle, mCleanUpScr->GetScrNotify(), true);
}

render::GAnimationHandle AutoScript::MappedAnim(const CleanupRecord& record,
                                                const std::string& name) {
    auto it = record.mAnimMap.find(name);
    return it != record.mAnimMap.end()
               ? GetAutoScriptHost().FindAnimation(it->second.c_str(), false)
               : 0;
}

int AutoScript::CleanupStep(int state, bool normal) {
    const CleanupRecord& r = normal ? mstCleanup : mstAltCleanup;
    AutoScriptHost& host = GetAutoScriptHost();
    auto mapped = [&](render::GAnimationHandle h) {
        return h != 0 && r.mAnimMap.count(host.AnimationName(h)) != 0;
    };
    switch (state) {
    case 0: {
        // At a NEWIDLE, or at the list's end (a clean-up asked for while the last node ran),
        // the node that acted last says where the chain begins; its animation has ended.
        const bool newIdle = mpCurrent->mNodeType == kNodeNewIdle || mpCurrent == mpHdr;
        if (newIdle && mpPrevNodeToAffectModel == nullptr) {
            CleanupGoTo(2);
            return 2;
        }
        const int t = newIdle ? mpPrevNodeToAffectModel->mNodeType : mpCurrent->mNodeType;
        if (t == kNodeChooseWalk || t == kNodeWalkTo || mhPrevAnim == 0) {
            CleanupGoTo(2);
        } else if (t == kNodeWait) {
            if (mapped(mhPrevAnim)) {
                mCleanupState = 0;
                CleanupWake();
            } else {
                CleanupGoTo(2);
            }
        } else if (t == kNodeAnim || t == kNodeDlg || t == kNodeOneOf) {
            if (!mapped(mhPrevAnim)) {
                CleanupGoTo(2);
            } else if (newIdle) {
                mCleanupState = 0;
                CleanupWake();
            } else {
                mhCurAnim = MappedAnim(r, host.AnimationName(mhPrevAnim));
                mCleanupState = 1;
                CleanupWake();
            }
        } else {
            // Standing on any other node (the end of the list) the clean-up still goes on.
            CleanupGoTo(2);
        }
        return 2;
    }
    case 1: {
        const render::GAnimationHandle a = mCleanupState == 0   ? mhPrevAnim
                                           : mCleanupState == 1 ? mhCurAnim
                                                                : mhNextAnim;
        // The chain follows at most as many links as the map holds: a cyclic map ends too.
        if (mapped(a) && mCleanupLinks < static_cast<int>(r.mAnimMap.size())) {
            ++mCleanupLinks;
            mCleanUpScr->mState = 0;
            const std::string name = host.AnimationName(a);
            mhNextAnim = MappedAnim(r, name);
            mhCurAnim = a;
            const bool played = mCleanupState == 0;
            mCleanupState = 2;
            if (played) {
                CleanupWake();
            } else {
                CleanupPlay(mhCurAnim);
                mhCurAnim = 0;
            }
            return 2;
        }
        if (mhNextAnim != 0)
            mhCurAnim = mhNextAnim;
        mhNextAnim = 0;
        if (mhCurAnim == 0)
            CleanupWake();
        else
            CleanupPlay(mhCurAnim);
        return 2;
    }
    case 2: {
        // A walk request takes the wake-up over: it wakes the clean-up when the walk ends, or
        // at once when it cannot walk. Waking here as well would run state 3 and state 4 on
        // the two wake-ups, and the end animation would be cut short.
        if (r.mbEndAtIPos && r.mbIPosExists && mpActorParent != nullptr) {
            const GNotification wake = mCleanUpScr->GetScrNotify();
            if (!r.msInterruptPos.empty()) {
                mpActorParent->WalkTo(r.msInterruptPos.c_str(), wake, false, false, true);
                return 2;
            }
            if (r.mg3InterruptPos != GVector3()) {
                mpActorParent->WalkToPoint(r.mg3InterruptPos, wake, false, false, true);
                return 2;
            }
        }
        CleanupWake();
        return 2;
    }
    case 3:
        if (r.mhEndAnim != 0)
            CleanupPlay(r.mhEndAnim);
        else
            CleanupWake();
        return 2;
    case 4:
        mhPrevAnim = 0;
        mRunning = 0;
        if (r.msSetFlag != -1)
            host.SetGameFlag(r.msSetFlag, true);
        if (r.msClearFlag != -1)
            host.SetGameFlag(r.msClearFlag, false);
        if (r.mbClearMood && mpActorParent != nullptr)
            mpActorParent->ClearMood();
        if (!r.msNewIdle.empty() && mpActorParent != nullptr)
            mpActorParent->RequestNewIdle(r.msNewIdle.c_str());
        return 3;
    default:
        return 2;
    }
}
