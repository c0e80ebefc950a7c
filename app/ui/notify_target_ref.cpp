/*
 * Takes a target's handle at first use and gives the pointer back only while the global list still
 * finds that same object under the handle.
 */
#include "app/ui/notify_target_ref.h"

#include "engine/core/ventrix.h"

GHandle NotifyTargetRef::Handle() const {
    if (mHandle == 0 && mTarget != nullptr)
        mHandle = mTarget->GetHandle();
    return mHandle;
}

GNotifyTarget* NotifyTargetRef::Get() const {
    if (mTarget == nullptr)
        return nullptr;
    return GNotifyTargetList::Global().Find(Handle()) == mTarget ? mTarget : nullptr;
}

void NotifyTargetRef::Post(int code) const {
    if (mTarget == nullptr)
        return;
    if (Ventrix* engine = GetEngine())
        engine->PostNotify(GNotification(Handle(), code));
}
