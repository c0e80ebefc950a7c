// The saved forms of conversations. The manager owns its conversation data and the running
// conversation; a load replaces what it held with what the save made, so nothing is kept twice.
#include "app/actions/conversation.h"
#include "app/ui/control_persist.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

bool ConversationData::PersistMembers(void* object, GPersistState& s, int) {
    auto* d = static_cast<ConversationData*>(object);
    bool ok = PersistString(s, "mLabel", d->mLabel, "");
    ok = PersistString(s, "mFinalCam", d->mFinalCam, "") && ok;
    ok = PersistString(s, "mInitialCam", d->mInitialCam, "") && ok;
    ok = PersistSequence(s, "mCameras", d->mCameras) && ok;
    if (!s.IsSaving() && d->mCameras.size() > kMaxCameras)
        d->mCameras.resize(kMaxCameras);
    return PersistSequence(s, "mListeners", d->mListeners) && ok;
}

bool Conversation::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<Conversation*>(object);
    bool ok = PersistPointer(s, "conData", c->conData);
    ok = PersistInt(s, "mNotifyCount", c->mNotifyCount, 0) && ok;
    ok = PersistBool(s, "mbEntering", c->mbEntering, false) && ok;
    ok = PersistBool(s, "mPending", c->mPending, false) && ok;
    ok = c->mBeginNotify.Persist(s, "mBeginNotify") && ok;
    ok = c->mEndNotify.Persist(s, "mEndNotify") && ok;
    // The caller of a request kept for later still waits to hear of it.
    ok = c->mPendingNotify.Persist(s, "mPendingNotify") && ok;
    if (!s.IsSaving() && c->mNotifyCount < 0)
        c->mNotifyCount = 0;
    return ok;
}

bool ConversationMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* m = static_cast<ConversationMgr*>(object);
    bool ok = PersistOwned(s, "mCurrConv", m->mCurrConv);
    {
        // Keyed like any saved map ("-count", "i-key", "i-value"); the values are owned.
        GPersistScope scope(s, "mConvMap", GPersistScope::kGroup);
        uint32_t count = static_cast<uint32_t>(m->mConvMap.size());
        ok = PersistUInt(s, scope.Name("-count").c_str(), count, 0) && ok;
        s.CheckCount(count);
        if (s.IsSaving()) {
            uint32_t i = 0;
            for (auto& [name, data] : m->mConvMap) {
                std::string key = name;
                const std::string base = scope.Name(i++);
                ok = PersistString(s, (base + "-key").c_str(), key, "") && ok;
                ok = PersistOwned(s, (base + "-value").c_str(), data) && ok;
            }
        } else {
            m->mConvMap.clear();
            for (uint32_t i = 0; i < count; ++i) {
                std::string key;
                std::unique_ptr<ConversationData> data;
                const std::string base = scope.Name(i);
                ok = PersistString(s, (base + "-key").c_str(), key, "") && ok;
                ok = PersistOwned(s, (base + "-value").c_str(), data) && ok;
                if (data != nullptr)
                    m->mConvMap.insert_or_assign(std::move(key), std::move(data));
            }
            // A running conversation on data the manager does not hold would outlive it.
            if (m->mCurrConv != nullptr && !m->HoldsData(m->mCurrConv->conData))
                m->mCurrConv.reset();
        }
    }
    ok = PersistSequence(s, "mDialogueCameras", m->mDialogueCameras) && ok;
    if (!s.IsSaving() && m->mDialogueCameras.size() > ConversationData::kMaxCameras)
        m->mDialogueCameras.resize(ConversationData::kMaxCameras);
    return ok;
}
