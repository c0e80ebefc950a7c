#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

bool TopicPopupCallback::PersistMembers(void* object, GPersistState& s, int) {
    return PersistPointer(s, "mpObj", static_cast<TopicPopupCallback*>(object)->mpObj);
}

bool ActionMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* m = static_cast<ActionMgr*>(object);
    bool ok = PersistUShort(s, "mActionID", m->mActionID, 0);
    ok = PersistInt(s, "mCurrentState", m->mCurrentState, kIdle) && ok;
    ok = m->mCurrentAction.Persist(s, "mCurrentAction") && ok;
    {
        GPersistScope scope(s, "mSnapshot", GPersistScope::kMember);
        ok = PersistFloat(s, "CameraFOV", m->mSnapshotFOV, 0.0f) && ok;
    }
    // The game-state stack saves the states themselves; these say which of them are ours.
    ok = PersistBool(s, "pActionLock", m->mActionLock, false) && ok;
    ok = PersistBool(s, "pSkipLock", m->mSkipLock, false) && ok;
    ok = PersistSequence(s, "mCurrentNouns", m->mCurrentNouns) && ok;
    ok = PersistPointer(s, "mpCurrentObject", m->mpCurrentObject) && ok;
    ok = m->mExtNotify.Persist(s, "mExtNotify") && ok;
    NounObject* previous = m->mpVexilCommandNoun;
    ok = PersistPointer(s, "mpVexilCommandNoun", m->mpVexilCommandNoun) && ok;
    if (!s.IsSaving()) {
        if (previous != m->mpVexilCommandNoun)
            delete previous;
        // A save with a state outside the machine's, or naming no noun list, is taken as idle:
        // no notification would ever resume it.
        std::erase(m->mCurrentNouns, nullptr);
        if (m->mCurrentState < kIdle || m->mCurrentState > kFinishing || m->mCurrentNouns.empty()) {
            m->mCurrentState = kIdle;
            m->mCurrentAction = NVCAction{};
            m->mpCurrentObject = nullptr;
        }
    }
    return ok;
}
