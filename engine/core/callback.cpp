/*
 * Runs deferred work once it reports itself ready, with the engine's notification queue supplying
 * the retries. Submit files the callback under a fresh id and calls Notify at once; Notify either
 * runs it or posts the same id back, so each delivery is another attempt. Without an engine
 * nothing is posted, and a callback that is not ready stays in the table.
 */
#include "engine/core/callback.h"

#include "engine/core/ventrix.h"

namespace {
GRuntimeClass* const kCallbackMgrBases[] = {G_RUNTIME_CLASS(GNotifyTarget)};
void* CreateCallbackMgr() {
    return new CallbackMgr(GNotifyTarget::LoadPath{});
}
} // namespace

GRuntimeClass Callback::sRuntimeClass("Callback", 2, sizeof(Callback), GRuntimeClass::kDefaultOrder,
                                      nullptr, &Callback::PersistMembers, nullptr, 0, nullptr);
GRuntimeClass CallbackMgr::sRuntimeClass("CallbackMgr", 1, sizeof(CallbackMgr), 200,
                                         &CreateCallbackMgr, nullptr, nullptr, 1, kCallbackMgrBases,
                                         &DeleteInstance<CallbackMgr>);

Callback::Callback() {
    sRuntimeClass.AddInstance(this);
}
Callback::~Callback() {
    sRuntimeClass.RemoveInstance(this);
}
bool Callback::IsReady() {
    return true;
}
bool Callback::PersistMembers(void*, GPersistState&, int) {
    return true;
}

CallbackMgr::CallbackMgr() {
    sRuntimeClass.AddInstance(this);
}

CallbackMgr::CallbackMgr(LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

CallbackMgr::~CallbackMgr() {
    // Queued entries for the callbacks are cleared; the callbacks go with the table.
    if (Ventrix* engine = GetEngine()) {
        for (const auto& entry : mCallbacks) {
            engine->CancelNotify(GNotification(this, entry.first));
        }
    }
    sRuntimeClass.RemoveInstance(this);
}

int CallbackMgr::Submit(std::unique_ptr<Callback> callback) {
    // Zero answers an empty submission, so the search below must not hand it out as an id.
    if (!callback) {
        return 0;
    }
    int id = mNextId;
    // Ids wrap from 0x7FFFFFFF to 1 and skip those still waiting: with 1 and 2 taken, a search
    // from 1 settles on 3.
    while (id == 0 || mCallbacks.count(id) != 0) {
        id = id == 0x7FFFFFFF ? 1 : id + 1;
    }
    mNextId = id == 0x7FFFFFFF ? 1 : id + 1;
    mCallbacks.emplace(id, std::move(callback));
    Notify(id);
    return id;
}

void CallbackMgr::Notify(int code) {
    auto it = mCallbacks.find(code);
    if (it == mCallbacks.end()) {
        return;
    }
    if (it->second->IsReady()) {
        // Taken out of the table before it runs, because Run may submit more work and so
        // invalidate the iterator.
        std::unique_ptr<Callback> callback = std::move(it->second);
        mCallbacks.erase(it);
        callback->Run();
    } else if (Ventrix* engine = GetEngine()) {
        engine->PostNotify(GNotification(this, code));
    }
}
