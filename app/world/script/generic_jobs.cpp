/*
 * Runs the jobs and state machines that scripts leave behind. GenericWaiter holds a job while a
 * player action is under way and tries again on each update from the pausing global layer. It
 * gives the job a notification aimed at itself; when that arrives, Notify deletes the job and
 * takes the next from the queue. Warpers and action waiters finish later, through their own
 * Notify, while the layer jobs report as soon as their call returns. State machines take one step
 * per notification instead.
 */
#include "app/world/script/generic_jobs.h"

#include "app/actions/action_mgr.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_host.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/storage/container_persist.h"

#include <algorithm>

namespace {
Layer* PausingGlobalLayer() {
    return GetInterfaceMgr() != nullptr ? GetInterfaceMgr()->GetPausingGlobalLayer() : nullptr;
}

bool ActionUnderWay() {
    return GetGameHost().IsInAction();
}
} // namespace

// ---- GenericWaiterAction ----

GenericWaiterAction::GenericWaiterAction() {
    // Constructors and destructors pair these calls at each level of a class: a LayerOpener is
    // registered here as a GenericWaiterAction and again under its own class.
    sRuntimeClass.AddInstance(this);
}

GenericWaiterAction::~GenericWaiterAction() {
    sRuntimeClass.RemoveInstance(this);
}

// ---- GenericWaiter ----

GenericWaiter::GenericWaiter() {
    sRuntimeClass.AddInstance(this);
}

GenericWaiter::~GenericWaiter() {
    // The waiter owns the current job and the queued ones.
    ReleaseOwnedPointer(mAction);
    ReleaseOwnedPointers(mQueued);
    sRuntimeClass.RemoveInstance(this);
}

void GenericWaiter::Wait(GenericWaiterAction* action) {
    if (action == nullptr)
        return;
    // One job at a time: a held job, waiting or running, sends the new one to the back of the
    // queue.
    if (mAction != nullptr) {
        mQueued.push_back(action);
        return;
    }
    mAction = action;
    mState = kWaiting;
    // With no action under way the job starts inside this call; updates are needed only when it
    // has to wait.
    if (TryExecute())
        Listen();
}

void GenericWaiter::Listen() {
    Layer* layer = PausingGlobalLayer();
    // Checked first, so that a waiter already listening is not added twice.
    if (layer != nullptr && !layer->HasBroadcastTarget(this))
        layer->AddBroadcastTarget(this);
}

// False means there is nothing left to wait for: either the job was started or there was none.
bool GenericWaiter::TryExecute() {
    if (mAction == nullptr) {
        mState = kIdle;
        return false;
    }
    if (ActionUnderWay())
        return true;
    // Set before Execute, because Notify ignores a notice that arrives in any other state; a job
    // that finishes inside Execute would otherwise never be cleared.
    mState = kExecuting;
    mAction->Execute(GNotification(static_cast<GNotifyTarget*>(this), 0));
    return false;
}

void GenericWaiter::OnUpdate(int) {
    if (mState == kWaiting && TryExecute())
        return;
    // The state is read again because TryExecute may have changed it. Listening ends unless a job
    // is still waiting.
    if (mState != kWaiting)
        if (Layer* layer = PausingGlobalLayer();
            layer != nullptr && layer->HasBroadcastTarget(this))
            layer->RemoveBroadcastTarget(this);
}

void GenericWaiter::Notify(int) {
    if (mState != kExecuting)
        return;
    delete mAction;
    // Job and state are cleared before Wait is called below; with mAction still set, Wait would
    // put the next job back into the queue. With A done and B, C queued, B is taken and C stays in
    // front.
    mAction = nullptr;
    mState = kIdle;
    if (!mQueued.empty()) {
        GenericWaiterAction* next = mQueued.front();
        mQueued.pop_front();
        Wait(next);
    }
}

// ---- GenericWarper ----

GenericWarper::GenericWarper() : GNotifyTarget(LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

GenericWarper::GenericWarper(const GNotification& notify, int location, int timeBlock, bool force)
    : mLocation(location), mTimeBlock(timeBlock), mForce(force), mNotify(notify) {
    sRuntimeClass.AddInstance(this);
}

GenericWarper::~GenericWarper() {
    sRuntimeClass.RemoveInstance(this);
}

// Keeps the waiter's notification until the stage manager reports back. A 0 is filled in from the
// current place: location 0 with time block 5 stays at the location and changes to block 5.
void GenericWarper::Execute(const GNotification& done) {
    mWaitNotify = done;
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr) {
        // Nowhere to go: whoever waits goes on.
        Notify(0);
        return;
    }
    const int location = mLocation != 0 ? mLocation : stages->GetLocation();
    const int block = mTimeBlock != 0 ? mTimeBlock : stages->GetTimeBlock();
    stages->SetLocationTime(location, block, mForce, GNotification(this, 0));
}

void GenericWarper::Notify(int) {
    // The script's notification goes first and the waiter's last, as the waiter answers its own by
    // deleting this job.
    mNotify.SendAndReset();
    mWaitNotify.SendAndReset();
}

// ---- GenericActionWaiter ----

GenericActionWaiter::GenericActionWaiter() : GNotifyTarget(LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

GenericActionWaiter::~GenericActionWaiter() {
    sRuntimeClass.RemoveInstance(this);
}

void GenericActionWaiter::Execute(const GNotification& done) {
    mWaitNotify = done;
    const GNotification self(this, 0);
    // A command that cannot be started ends the job at once, so that neither the script nor the
    // waiter is left hanging.
    if (ActionMgr* actions = GetActionMgr();
        actions == nullptr || !actions->ExecuteVexilCommand(mVexilCommand, false, &self))
        Notify(0);
}

void GenericActionWaiter::Notify(int) {
    mWaitNotify.SendAndReset();
    mNotify.SendAndReset();
}

// ---- LayerOpener, LayerCloser ----

LayerOpener::LayerOpener(int layer, int pushMode) : mLayer(layer), mSaveAmbient(pushMode) {
    sRuntimeClass.AddInstance(this);
}

LayerOpener::~LayerOpener() {
    sRuntimeClass.RemoveInstance(this);
}

// Reports as soon as OpenLayer returns, not when the layer closes, and also when there is no layer
// manager, so the queue moves on. The const notification is copied to be sent.
void LayerOpener::Execute(const GNotification& done) {
    if (GetLayerMgr() != nullptr)
        GetLayerMgr()->OpenLayer(mLayer, mSaveAmbient);
    GNotification(done).Send();
}

LayerCloser::LayerCloser(int layer) : mLayer(layer) {
    sRuntimeClass.AddInstance(this);
}

LayerCloser::~LayerCloser() {
    sRuntimeClass.RemoveInstance(this);
}

void LayerCloser::Execute(const GNotification& done) {
    if (GetLayerMgr() != nullptr)
        GetLayerMgr()->CloseLayer(mLayer);
    GNotification(done).Send();
}

// ---- GenericFSM, GenericAction, GenericActionFSM ----

GenericFSM::GenericFSM() {
    sRuntimeClass.AddInstance(this);
}

GenericFSM::GenericFSM(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

GenericFSM::~GenericFSM() {
    sRuntimeClass.RemoveInstance(this);
}

// The state moves on before the step runs, so DoState gets the old number and may itself set
// mState to jump elsewhere. With mNumStates 2, the first notice runs step 0 and leaves 1; the
// second runs step 1, reaches 2 and ends the machine.
void GenericFSM::Notify(int code) {
    const int state = mState++;
    DoState(state, code);
    if (mState != mNumStates)
        return;
    // Must come before RemoveFSM, which deletes the machine and mExtNotify with it; nothing may
    // touch members after that call.
    mExtNotify.SendAndReset();
    if (mOwner != nullptr)
        mOwner->RemoveFSM(this); // deletes this
}

GenericAction::GenericAction() {
    sRuntimeClass.AddInstance(this);
}

GenericAction::~GenericAction() {
    sRuntimeClass.RemoveInstance(this);
}

GenericActionFSM::GenericActionFSM() {
    sRuntimeClass.AddInstance(this);
}

GenericActionFSM::GenericActionFSM(LoadPath path) : GenericFSM(path) {
    sRuntimeClass.AddInstance(this);
}

GenericActionFSM::~GenericActionFSM() {
    ReleaseOwnedPointers(mActions);
    sRuntimeClass.RemoveInstance(this);
}

// A step without an action, past the end of mActions or null, does nothing, but the machine still
// moves on.
void GenericActionFSM::DoState(int state, int code) {
    if (state >= 0 && static_cast<std::size_t>(state) < mActions.size() && mActions[state])
        mActions[static_cast<std::size_t>(state)]->Execute(code);
}

// ---- GenericTimer ----

GenericTimer::GenericTimer() {
    sRuntimeClass.AddInstance(this);
}

GenericTimer::GenericTimer(LoadPath path) : Timer(path) {
    sRuntimeClass.AddInstance(this);
}

GenericTimer::~GenericTimer() {
    sRuntimeClass.RemoveInstance(this);
}

void GenericTimer::OnTimer(int, int) {}
