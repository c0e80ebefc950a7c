#include "app/ui/locked_drag_util.h"

#include "app/ui/layer.h"
#include "app/ui/ui_seams.h"
#include "engine/core/ui_message.h"
#include "engine/display/hide_cursor.h"

GRuntimeClass LockedDragUtil::sRuntimeClass("LockedDragUtil", 1, sizeof(LockedDragUtil),
                                            GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                            0, nullptr);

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

void LockedDragUtil::KeepMouseLocked() {
    if (!IsLocked())
        return;
    const GRect screen = GetScreenRect();
    SetMousePosition(GPoint((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2));
}
