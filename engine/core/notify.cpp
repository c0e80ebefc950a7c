/*
 * Ties objects that want to be told of finished work to handles in one global table, so that a
 * notification carries a number instead of a pointer. A target enters the table when constructed
 * and leaves it when destroyed, after which its handle no longer resolves. Send passes a valid
 * notification to the engine's queue, while DeliverNow calls the target directly.
 */
#include "engine/core/notify.h"

#include "engine/core/ventrix.h"

// The member callbacks come with the persistence streams.
GRuntimeClass GNotifyTargetList::sRuntimeClass("GNotifyTargetList", 2, sizeof(GNotifyTargetList),
                                               10, nullptr, nullptr, nullptr, 0, nullptr);
GRuntimeClass GNotifyTarget::sRuntimeClass("GNotifyTarget", 1, sizeof(GNotifyTarget), 500, nullptr,
                                           nullptr, nullptr, 0, nullptr);

GNotifyTargetList& GNotifyTargetList::Global() {
    // Never destroyed: targets held by other static objects may outlive any static table.
    static GNotifyTargetList* list = new GNotifyTargetList;
    return *list;
}

GHandle GNotifyTargetList::AddTarget(GNotifyTarget* target) {
    // A full table leaves the target without a handle: it cannot be addressed, and nothing
    // else is disturbed.
    return mTable.Add(target, target->m_Serial);
}

void GNotifyTargetList::RemoveTarget(GNotifyTarget* target) {
    mTable.Remove(target->m_Handle, target);
}

void GNotifyTargetList::DeliverTo(GHandle handle, int code) const {
    if (GNotifyTarget* target = mTable.Get(handle))
        target->Notify(code);
}

GNotifyTarget::GNotifyTarget() {
    sRuntimeClass.AddInstance(this);
    GNotifyTargetList& list = GNotifyTargetList::Global();
    // The serial must be taken first, because AddTarget passes it to the table.
    m_Serial = list.TakeSerial();
    m_Handle = list.AddTarget(this);
}

// Takes a serial but does not enter the table; m_Handle stays 0 until the load supplies it.
GNotifyTarget::GNotifyTarget(LoadPath) : m_Serial(GNotifyTargetList::Global().TakeSerial()) {
    sRuntimeClass.AddInstance(this);
}

GNotifyTarget::~GNotifyTarget() {
    GNotifyTargetList::Global().RemoveTarget(this);
    sRuntimeClass.RemoveInstance(this);
    m_Serial = 0;
}

bool GNotification::IsValid() const {
    return m_Target != 0 && GNotifyTargetList::Global().IsValidHandle(m_Target);
}

void GNotification::Send() {
    if (IsValid())
        if (Ventrix* engine = GetEngine())
            engine->PostNotify(*this);
    // Cleared even when nothing was posted, so a second Send does nothing.
    Clear();
}

void GNotification::SendAndAssign(const GNotification* other) {
    if (IsValid())
        if (Ventrix* engine = GetEngine())
            engine->PostNotify(*this);
    // The old notification is posted before it is overwritten, so replacing a pending one still
    // delivers it.
    if (other) {
        m_Target = other->m_Target;
        m_Code = other->m_Code;
    } else {
        Clear();
    }
}

void GNotification::DeliverNow() const {
    GNotifyTargetList::Global().DeliverTo(m_Target, m_Code);
}
