#pragma once
// Notify targets and notifications. An object that wants to hear later that some work has
// finished hands out a GNotification (its handle and a code); whoever finishes posts it to the
// engine's queue, and the engine calls the target's Notify on the main thread, or drops the
// entry silently when the target has gone away meanwhile.
#include "engine/core/handle.h"
#include "engine/core/runtime_class.h"

class GNotifyTarget;

// The global table behind notify-target handles, and the serial counter of the family.
class GNotifyTargetList {
    G_DECLARE_RUNTIME_CLASS()

public:
    static GNotifyTargetList& Global();

    GHandle AddTarget(GNotifyTarget* target);
    void RemoveTarget(GNotifyTarget* target);
    bool IsValidHandle(GHandle handle) const { return mTable.IsValid(handle); }
    GNotifyTarget* Find(GHandle handle) const { return mTable.Get(handle); }
    // Calls Notify on the handle's target; a stale, empty or foreign handle is ignored.
    void DeliverTo(GHandle handle, int code) const;

    std::uint16_t TakeSerial() { return mSerials.Take(); }
    std::size_t SlotCount() const { return mTable.SlotCount(); }
    // The target in a slot whatever its handle: for saving the table.
    GNotifyTarget* SlotTarget(std::size_t index) const { return mTable.SlotObject(index); }
    // Calls `visit(index, target)` for every filled slot, in index order.
    template <class Visit> void ForEachSlot(Visit visit) const { mTable.ForEachFilled(visit); }
    // Puts the table back as a save left it (see GHandleTable::Restore).
    void Restore(std::size_t count,
                 const std::vector<std::pair<GNotifyTarget*, GHandle>>& entries) {
        mTable.Restore(count, entries);
    }

    // Defined with the persistence streams (engine/storage/notify_persist.cpp).
    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    GHandleTable<GNotifyTarget> mTable;
    GSerialCounter mSerials;
};

class GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    GNotifyTarget();
    // For objects rebuilt while a save loads: the handle comes from the save.
    struct LoadPath {};
    explicit GNotifyTarget(LoadPath);
    virtual ~GNotifyTarget();
    GNotifyTarget(const GNotifyTarget&) = delete;
    GNotifyTarget& operator=(const GNotifyTarget&) = delete;

    virtual void Notify(int code) = 0;

    GHandle GetHandle() const { return m_Handle; }

    // "m_Handle"; the table itself is put back with the GNotifyTargetList object.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::uint16_t m_Serial = 0;
    GHandle m_Handle = 0;
};

class GNotification {
public:
    GNotification() = default;
    GNotification(GHandle target, int code) : m_Target(target), m_Code(code) {}
    GNotification(const GNotifyTarget* target, int code)
        : m_Target(target ? target->m_Handle : 0), m_Code(code) {}

    bool IsValid() const;
    void Set(const GNotifyTarget* target, int code) {
        m_Target = target ? target->m_Handle : 0;
        m_Code = code;
    }
    // Queues on the engine (never calls the target directly), then clears.
    void Send();
    void SendAndAssign(const GNotification* other);
    void SendAndReset() { SendAndAssign(nullptr); }
    void Clear() {
        m_Target = 0;
        m_Code = 0;
    }
    void Detach(GNotification& out) {
        out.m_Target = m_Target;
        out.m_Code = m_Code;
        Clear();
    }
    void DeliverNow() const;
    // A member scope holding "m_Target" and "m_Code"; true when both were read.
    bool Persist(GPersistState& state, const char* name);

    friend bool operator==(const GNotification& a, const GNotification& b) {
        return a.m_Target == b.m_Target && a.m_Code == b.m_Code;
    }

    GHandle m_Target = 0;
    int m_Code = 0;
};

// A notification whose holder sends it when done with it, unless told otherwise.
class GAutoNotification : public GNotification {
public:
    GAutoNotification() = default;
    GAutoNotification(GHandle target, int code) : GNotification(target, code) {}
    explicit GAutoNotification(GNotification& taken) : GNotification(taken) { taken.Clear(); }
    // "m_Target", "m_Code" and "mAutoSend" in one member scope.
    bool Persist(GPersistState& state, const char* name);

    bool mAutoSend = true;
};
