/*
 * Carries a pending change of place and time across the time-block screen.
 * StageMgr::ShowTimeBlockScreen fills it with the wanted location, time block, force flag and
 * notification; Run hands them back to the manager, which then makes the change. The members are
 * persisted, target included, so a callback read from a save can still finish it.
 */
#include "app/world/stage/stage_callback.h"

#include "app/world/stage/stage_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

namespace {
GRuntimeClass* const kStageCallbackBases[] = {&Callback::sRuntimeClass};
void* Make() {
    return new StageCallback();
}
} // namespace

GRuntimeClass StageCallback::sRuntimeClass("StageCallback", 1, sizeof(StageCallback),
                                           GRuntimeClass::kDefaultOrder, &Make,
                                           &StageCallback::PersistMembers, nullptr, 1,
                                           kStageCallbackBases, &DeleteInstance<StageCallback>);

StageCallback::StageCallback() {
    sRuntimeClass.AddInstance(this);
}

StageCallback::StageCallback(StageMgr* target, const Data& data) : mTarget(target), mData(data) {
    sRuntimeClass.AddInstance(this);
}

StageCallback::~StageCallback() {
    sRuntimeClass.RemoveInstance(this);
}

void StageCallback::Run() {
    // A callback made by Make has no target until its members are loaded; run before that, it does
    // nothing.
    if (mTarget != nullptr)
        mTarget->OnTimeBlockScreenDone(mData.mLocation, mData.mTime, mData.mForce, mData.mNotify);
}

bool StageCallback::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<StageCallback*>(object);
    bool ok = PersistPointer(s, "mTarget", c->mTarget);
    ok = s.PersistLocation("mLocation", c->mData.mLocation, 0) && ok;
    ok = s.PersistTimeBlock("mTime", c->mData.mTime, 0) && ok;
    ok = PersistBool(s, "mForce", c->mData.mForce, false) && ok;
    ok = c->mData.mNotify.Persist(s, "mNotify") && ok;
    return ok;
}
