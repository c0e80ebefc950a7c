/*
 * Runs the timer behind a walker's pause: when it falls due it resumes the walker if that walker
 * still holds it, and otherwise deletes itself. Walker and timer point at each other, so the side
 * that goes first clears the other's pointer.
 */
#include "app/actors/actor_schedule.h"

#include "app/actors/actor_walker.h"
#include "engine/storage/persist_state.h"

namespace {

void* CreateActorSchedule() {
    return new ActorSchedule(BroadcastTarget::LoadPath{});
}

GRuntimeClass* const kActorScheduleBases[] = {G_RUNTIME_CLASS(Timer)};

} // namespace

GRuntimeClass ActorSchedule::sRuntimeClass("ActorSchedule", 1, sizeof(ActorSchedule),
                                           GRuntimeClass::kDefaultOrder, &CreateActorSchedule,
                                           &ActorSchedule::PersistMembers, nullptr, 1,
                                           kActorScheduleBases, &DeleteInstance<ActorSchedule>);

ActorSchedule::ActorSchedule(ActorWalker* walker, int delayMs) : mWalker(walker) {
    sRuntimeClass.AddInstance(this);
    mPeriod = delayMs;
    AttachToTopLayer();
    Start();
}

ActorSchedule::ActorSchedule(LoadPath path) : Timer(path) {
    sRuntimeClass.AddInstance(this);
}

ActorSchedule::~ActorSchedule() {
    // DeletePauseTimer clears mWalker before it deletes the timer, so this call is for a timer
    // that goes by another way; without it the walker would keep a dangling pointer.
    if (mWalker != nullptr) {
        mWalker->ForgetPauseTimer(this);
    }
    sRuntimeClass.RemoveInstance(this);
}

void ActorSchedule::OnTimer(int, int) {
    if (mWalker != nullptr && mWalker->GetPauseTimer() == this) {
        mWalker->ResumeAfterPause();
    } else {
        // Nobody's pause (a damaged save): nothing to resume.
        mWalker = nullptr;
        Delete();
    }
}

bool ActorSchedule::PersistMembers(void* object, GPersistState& s, int) {
    auto* t = static_cast<ActorSchedule*>(object);
    return PersistPointer(s, "mWalker", t->mWalker);
}
