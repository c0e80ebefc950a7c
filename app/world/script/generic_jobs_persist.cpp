// The saved forms of the deferred jobs, machines and timers scripts leave behind.
#include "app/world/script/generic_jobs.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {
// The base classes of each saved class. The number passed in front of an array in the definitions
// below is its length, and the two must be changed together.
GRuntimeClass* const kWaiterBases[] = {&BroadcastTarget::sRuntimeClass,
                                       &GNotifyTarget::sRuntimeClass};
GRuntimeClass* const kJobBases[] = {&GenericWaiterAction::sRuntimeClass,
                                    &GNotifyTarget::sRuntimeClass};
GRuntimeClass* const kActionBases[] = {&GenericWaiterAction::sRuntimeClass};
GRuntimeClass* const kFSMBases[] = {&GNotifyTarget::sRuntimeClass};
GRuntimeClass* const kActionFSMBases[] = {&GenericFSM::sRuntimeClass};
GRuntimeClass* const kTimerBases[] = {&Timer::sRuntimeClass};

// The makers create blank objects for a load to fill. Each returns its pointer as the exact class
// made, which PersistMembers relies on when it casts the void pointer back; a pointer to a second
// base could hold a different address.
void* MakeWarper() {
    return new GenericWarper();
}
void* MakeActionWaiter() {
    return new GenericActionWaiter();
}
void* MakeLayerOpener() {
    return new LayerOpener();
}
void* MakeLayerCloser() {
    return new LayerCloser();
}
// Uses the constructor for loading, as the state and actions come from the save.
void* MakeActionFSM() {
    return new GenericActionFSM(GNotifyTarget::LoadPath{});
}
void* MakeTimer() {
    return new GenericTimer(BroadcastTarget::LoadPath{});
}
} // namespace

// An abstract class with no members of its own to save, hence neither a maker nor a persist
// function.
GRuntimeClass GenericWaiterAction::sRuntimeClass("GenericWaiterAction", 1,
                                                 sizeof(GenericWaiterAction), 500, nullptr, nullptr,
                                                 nullptr, 0, nullptr);
// Has a persist function but no maker: a load fills a waiter that already exists, which is why
// PersistMembers has to clear out its old jobs first.
GRuntimeClass GenericWaiter::sRuntimeClass("GenericWaiter", 1, sizeof(GenericWaiter), 500, nullptr,
                                           &GenericWaiter::PersistMembers, nullptr, 2,
                                           kWaiterBases);
GRuntimeClass GenericWarper::sRuntimeClass("GenericWarper", 1, sizeof(GenericWarper), 500,
                                           &MakeWarper, &GenericWarper::PersistMembers, nullptr, 2,
                                           kJobBases, &DeleteInstance<GenericWarper>);
GRuntimeClass GenericActionWaiter::sRuntimeClass("GenericActionWaiter", 1,
                                                 sizeof(GenericActionWaiter), 500,
                                                 &MakeActionWaiter,
                                                 &GenericActionWaiter::PersistMembers, nullptr, 2,
                                                 kJobBases, &DeleteInstance<GenericActionWaiter>);
GRuntimeClass LayerOpener::sRuntimeClass("LayerOpener", 1, sizeof(LayerOpener), 500,
                                         &MakeLayerOpener, &LayerOpener::PersistMembers, nullptr, 1,
                                         kActionBases, &DeleteInstance<LayerOpener>);
GRuntimeClass LayerCloser::sRuntimeClass("LayerCloser", 1, sizeof(LayerCloser), 500,
                                         &MakeLayerCloser, &LayerCloser::PersistMembers, nullptr, 1,
                                         kActionBases, &DeleteInstance<LayerCloser>);
// Abstract, so there is no maker, but the step counters and the closing notification are saved
// here for the machines built on it.
GRuntimeClass GenericFSM::sRuntimeClass("GenericFSM", 1, sizeof(GenericFSM), 500, nullptr,
                                        &GenericFSM::PersistMembers, nullptr, 1, kFSMBases);
GRuntimeClass GenericAction::sRuntimeClass("GenericAction", 1, sizeof(GenericAction), 500, nullptr,
                                           nullptr, nullptr, 0, nullptr);
GRuntimeClass GenericActionFSM::sRuntimeClass("GenericActionFSM", 1, sizeof(GenericActionFSM), 500,
                                              &MakeActionFSM, &GenericActionFSM::PersistMembers,
                                              nullptr, 1, kActionFSMBases,
                                              &DeleteInstance<GenericActionFSM>);
GRuntimeClass GenericTimer::sRuntimeClass("GenericTimer", 1, sizeof(GenericTimer), 500, &MakeTimer,
                                          &GenericTimer::PersistMembers, nullptr, 1, kTimerBases,
                                          &DeleteInstance<GenericTimer>);

// Serves both directions, with IsSaving telling them apart; the two blocks for loading clear the
// waiter before the members are read and repair its state afterwards.
bool GenericWaiter::PersistMembers(void* object, GPersistState& s, int) {
    auto* w = static_cast<GenericWaiter*>(object);
    if (!s.IsSaving()) {
        // The running game's jobs give way to the saved ones.
        delete w->mAction;
        // Old jobs are deleted before the pointers are overwritten; afterwards nothing would refer
        // to them and they would leak.
        w->mAction = nullptr;
        for (GenericWaiterAction* job : w->mQueued)
            delete job;
        w->mQueued.clear();
    }
    bool ok = PersistInt(s, "mState", w->mState, kIdle);
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one bad member would cause the rest to be skipped.
    ok = PersistPointer(s, "mAction", w->mAction) && ok;
    ok = PersistSequence(s, "mQueued", w->mQueued) && ok;
    if (!s.IsSaving()) {
        // A null in the queue would stall it: Notify would pop it, Wait would return at once, and
        // the jobs behind it would have nothing to start them.
        std::erase(w->mQueued, nullptr);
        if (w->mAction == nullptr) {
            // Needed when the save says executing but its job did not come back. With B and C
            // queued, the state becomes idle, B becomes the job and C stays queued; the block
            // below then sets B waiting. Left at executing, B would be skipped there and never
            // run.
            w->mState = kIdle;
            if (!w->mQueued.empty()) {
                w->mAction = w->mQueued.front();
                w->mQueued.pop_front();
            }
        }
        // A job under way when the game was saved is not run again: what it started came back
        // with the save and tells the job when it is over (a change of time block waits in the
        // time-block screen's callback). Running it twice would carry the change out under the
        // card and then show the screen a second time.
        if (w->mAction != nullptr && w->mState != kExecuting) {
            w->mState = kWaiting;
            // Only listens and does not try the job here, so it starts from a later update and not
            // in the middle of the load.
            w->Listen();
        }
    }
    return ok;
}

// The default 0 for place and time block is the value Execute reads as keeping the current one.
// Both notifications are saved, so a change that was under way can still release the script and
// the waiter after a load.
bool GenericWarper::PersistMembers(void* object, GPersistState& s, int) {
    auto* w = static_cast<GenericWarper*>(object);
    bool ok = s.PersistLocation("mLocation", w->mLocation, 0);
    ok = s.PersistTimeBlock("mTimeBlock", w->mTimeBlock, 0) && ok;
    ok = PersistBool(s, "mForce", w->mForce, false) && ok;
    ok = w->mNotify.Persist(s, "mNotify") && ok;
    ok = w->mWaitNotify.Persist(s, "mWaitNotify") && ok;
    return ok;
}

// The command text is saved along with both notifications, so a job still waiting can be run after
// the load.
bool GenericActionWaiter::PersistMembers(void* object, GPersistState& s, int) {
    auto* w = static_cast<GenericActionWaiter*>(object);
    bool ok = w->mNotify.Persist(s, "mNotify");
    ok = w->mWaitNotify.Persist(s, "mWaitNotify") && ok;
    ok = PersistString(s, "mVexilCommand", w->mVexilCommand, "") && ok;
    return ok;
}

// The defaults here match those of the constructor, so a blank opener and one loaded without these
// values are the same.
bool LayerOpener::PersistMembers(void* object, GPersistState& s, int) {
    auto* o = static_cast<LayerOpener*>(object);
    bool ok = s.PersistLayerTypeAsText("mLayer", o->mLayer, 0);
    ok = PersistInt(s, "mSaveAmbient", o->mSaveAmbient, 0) && ok;
    return ok;
}

bool LayerCloser::PersistMembers(void* object, GPersistState& s, int) {
    return s.PersistLayerTypeAsText("mLayer", static_cast<LayerCloser*>(object)->mLayer, 0);
}

bool GenericFSM::PersistMembers(void* object, GPersistState& s, int) {
    auto* m = static_cast<GenericFSM*>(object);
    bool ok = PersistInt(s, "mState", m->mState, 0);
    ok = PersistInt(s, "mNumStates", m->mNumStates, 0) && ok;
    ok = m->mExtNotify.Persist(s, "mExtNotify") && ok;
    // A machine past its end (a damaged save) ends at its next step.
    if (!s.IsSaving()) {
        // At least one step, which also keeps the upper bound of the clamp from falling below 0.
        m->mNumStates = std::max(m->mNumStates, 1);
        // Notify tests for equality, so a state beyond the end would never meet it. With 3 steps
        // and a saved state of 7 the state becomes 2; the next notice runs step 2, reaches 3 and
        // ends the machine.
        m->mState = std::clamp(m->mState, 0, m->mNumStates - 1);
    }
    return ok;
}

// Handles the actions alone; the step counters belong to GenericFSM::PersistMembers, whose class
// is named in kActionFSMBases. The owns flag matches the destructor, which releases the actions.
bool GenericActionFSM::PersistMembers(void* object, GPersistState& s, int) {
    auto* m = static_cast<GenericActionFSM*>(object);
    bool owns = true;
    return PersistOwningSequence(s, "mActions", m->mActions, owns);
}

bool GenericTimer::PersistMembers(void* object, GPersistState& s, int) {
    return PersistBool(s, "mFromBackgroundVexil",
                       static_cast<GenericTimer*>(object)->mFromBackgroundVexil, false);
}
