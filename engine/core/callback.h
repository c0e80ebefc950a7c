#pragma once

#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"

#include <memory>
#include <unordered_map>

// Work deferred to the notification queue: it runs once it says it is ready.
class Callback {
    G_DECLARE_RUNTIME_CLASS()
    Callback();
    virtual ~Callback();
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    virtual void Run() = 0;
    virtual bool IsReady();

    static bool PersistMembers(void* object, GPersistState& state, int flags);
};

// Owns callbacks and runs them from the notification queue. A callback travels as the
// code of a notification addressed to the manager; the code is an id looked up in the
// manager's table, never the callback's address, so a notification that outlives its
// callback (or comes back from a save) finds nothing and is ignored.
class CallbackMgr : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    CallbackMgr();
    explicit CallbackMgr(LoadPath);
    ~CallbackMgr() override;

    // Takes the callback and offers it at once: a ready callback runs and is deleted,
    // another waits for the next delivery pass. Answers its id.
    int Submit(std::unique_ptr<Callback> callback);
    // The notification code of a callback id: runs it when ready, else posts it again.
    void Notify(int code) override;

    std::size_t GetPendingCount() const { return mCallbacks.size(); }

private:
    std::unordered_map<int, std::unique_ptr<Callback>> mCallbacks;
    int mNextId = 1;
};
