#include "app/ui/locked_drag_util.h"

#include "app/ui/control_persist.h"
#include "app/ui/layer.h"
#include "app/ui/ui_seams.h"
#include "engine/core/ui_message.h"
#include "engine/display/hide_cursor.h"
#include "engine/storage/member_persist.h"

// Held inside the control it locks, which a load makes: no factory of its own.
GRuntimeClass LockedDragUtil::sRuntimeClass("LockedDragUtil", 1, sizeof(LockedDragUtil),
                                            GRuntimeClass::kDefaultOrder, nullptr,
                                            &LockedDragUtil::PersistMembers, nullptr, 0, nullptr);

LockedDragUtil::LockedDragUtil() {
    sRuntimeClass.AddInstance(this);
}

LockedDragUtil::~LockedDragUtil() {
    sRuntimeClass.RemoveInstance(this);
}

bool LockedDragUtil::IsLocked() const {
    return mControl != nullptr && HasMouseCapture(mControl);
}

void LockedDragUtil::Lock() {
    // Locking again would hand the capture to itself, which reads as losing it: the lock
    // would end while the pointer stayed hidden.
    if (IsLocked())
        return;
    mOldMouseSmoothing = GetMouseSmoothingEnabled();
    SetMouseSmoothingEnabled(mUseMouseSmoothing);
    CaptureMouse(mControl);
    mHideCursor = std::make_unique<HideCursor>();
}

void LockedDragUtil::Unlock(bool captureLost) {
    if (IsLocked() || captureLost)
        SetMouseSmoothingEnabled(mOldMouseSmoothing);
    if (mControl != nullptr && HasMouseCapture(mControl))
        ReleaseMouseCaptureOf(mControl);
    mHideCursor.reset();
}

void LockedDragUtil::OnMessage(int id) {
    if (id == kMsgMouseCaptureLost)
        Unlock(true);
}

bool LockedDragUtil::PersistMembers(void* object, GPersistState& s, int) {
    auto* lock = static_cast<LockedDragUtil*>(object);
    bool ok = PersistPointer(s, "mControl", lock->mControl);
    ok = PersistBool(s, "mUseMouseSmoothing", lock->mUseMouseSmoothing, true) && ok;
    // The hider a lock makes stays out of saves: the pointer shows again after a load.
    ok = PersistOwned(s, "mHideCursor", lock->mHideCursor) && ok;
    // The player's setting from before the lock: the lock's end puts it back.
    ok = PersistBool(s, "mOldMouseSmoothing", lock->mOldMouseSmoothing, false) && ok;
    return ok;
}

void LockedDragUtil::KeepMouseLocked() {
    if (!IsLocked())
        return;
    const GRect screen = GetScreenRect();
    SetMousePosition(GPoint((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2));
}
