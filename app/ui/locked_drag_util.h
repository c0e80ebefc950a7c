#pragma once
// Holds the pointer still while a control is dragged: the pointer is hidden and put back at
// the screen centre after every move, so only the movement counts.
#include "engine/core/runtime_class.h"
#include "engine/storage/persist_state.h"

#include <memory>

class Control;
class HideCursor;

class LockedDragUtil {
    G_DECLARE_RUNTIME_CLASS()
    LockedDragUtil();
    ~LockedDragUtil();
    LockedDragUtil(const LockedDragUtil&) = delete;
    LockedDragUtil& operator=(const LockedDragUtil&) = delete;

    void SetControl(Control* control) { mControl = control; }
    bool IsLocked() const;
    void Lock();
    void Unlock(bool captureLost);
    // The owner passes on its messages; losing the capture ends the lock.
    void OnMessage(int id);
    void KeepMouseLocked();
    static bool PersistMembers(void* object, GPersistState& state, int version);

    Control* mControl = nullptr;
    bool mUseMouseSmoothing = true;
    std::unique_ptr<HideCursor> mHideCursor;
    bool mOldMouseSmoothing = false;
};
