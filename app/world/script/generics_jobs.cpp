// The generics' own objects: the waiter's changes of place, the timers scripts wait on and the
// state machines, with their saved form.
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "engine/script/vexil_machine.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {
void* MakeGenerics() {
    return new Generics();
}
} // namespace

GRuntimeClass Generics::sRuntimeClass("Generics", 2, sizeof(Generics), 200, &MakeGenerics,
                                      &Generics::PersistMembers, nullptr, 0, nullptr,
                                      &DeleteInstance<Generics>);

void Generics::WarpTo(GNotification* notify, int location, bool force) {
    WarpToLocationTime(notify, location, 0, force);
}

void Generics::WarpToTime(GNotification* notify, int timeBlock, bool force) {
    WarpToLocationTime(notify, 0, timeBlock, force);
}

void Generics::WarpToLocationTime(GNotification* notify, int location, int timeBlock, bool force) {
    mWaiter.Wait(new GenericWarper(notify != nullptr ? *notify : GNotification(), location,
                                   timeBlock, force));
}

int Generics::SetTimer(GNotification* notify, XVexilContext* context, int ms) {
    if (notify == nullptr || !notify->IsValid() || ms < 0)
        return 1;
    GenericTimer* timer = nullptr;
    for (GenericTimer* t : mTimers)
        if (!t->mRunning) {
            timer = t;
            break;
        }
    if (timer == nullptr) {
        if (mTimers.capacity() == mTimers.size())
            mTimers.reserve(mTimers.size() + 20);
        timer = new GenericTimer();
        timer->mAutoRestart = false;
        mTimers.push_back(timer);
    }
    XVexilMachine* machine = context != nullptr ? context->mpMachine : nullptr;
    // Background functions are marked by their name; the program's name may carry it too.
    timer->mFromBackgroundVexil =
        machine != nullptr &&
        (machine->GetFunctionName().find(VexilEngine::kBackgroundMark) != std::string::npos ||
         machine->GetProgramName().find(VexilEngine::kBackgroundMark) != std::string::npos);
    timer->mPeriod = ms;
    timer->mNotify = *notify;
    // The timer runs on the clock of the layer the script runs on: under any other layer it
    // would stop when that one is popped, and the script would never wake.
    ParentControl* parent = machine != nullptr ? machine->GetHost() : nullptr;
    if (parent != nullptr)
        timer->SetParent(parent);
    else
        timer->AttachToTopLayer();
    timer->Start();
    // Start reads the top layer's clock, but the layer's own steps the timer: a layer that was
    // covered for longer than the wait lags the top one, and the timer would be due at once.
    if (const auto* layer = dynamic_cast<const Layer*>(timer->mParent))
        timer->mNextUpdate =
            static_cast<int>(static_cast<unsigned>(layer->GetTime()) + static_cast<unsigned>(ms));
    return 0;
}

void Generics::SetBackgroundTimersDue(int time) {
    for (GenericTimer* t : mTimers)
        if (t->mFromBackgroundVexil)
            t->mNextUpdate = time;
}

void Generics::AddFSM(GenericFSM* fsm) {
    if (fsm == nullptr)
        return;
    fsm->mOwner = this;
    mFSMs.push_back(fsm);
}

void Generics::RemoveFSM(GenericFSM* fsm) {
    const auto it = std::find(mFSMs.begin(), mFSMs.end(), fsm);
    if (it == mFSMs.end())
        return;
    mFSMs.erase(it);
    delete fsm;
}

bool Generics::PersistMembers(void* object, GPersistState& s, int) {
    auto* g = static_cast<Generics*>(object);
    if (!s.IsSaving()) {
        // The running game's timers and machines give way to the saved ones.
        for (GenericTimer* t : g->mTimers)
            t->Delete();
        g->mTimers.clear();
        for (GenericFSM* m : g->mFSMs)
            delete m;
        g->mFSMs.clear();
    }
    bool owns = true;
    bool ok = PersistOwningSequence(s, "mTimers", g->mTimers, owns);
    ok = PersistOwningSequence(s, "mFSMs", g->mFSMs, owns) && ok;
    ok = PersistString(s, "mLastDialogue", g->mLastDialogue, "") && ok;
    if (!s.IsSaving()) {
        std::erase(g->mTimers, nullptr);
        std::erase(g->mFSMs, nullptr);
        for (GenericFSM* m : g->mFSMs)
            m->mOwner = g;
    }
    return ok;
}
