#pragma once
// Hides the program's cursor for the object's life. Only the first of nested hiders lowers the
// show count and turns the current painter's fading off (a fade-in would bring the pointer
// back); the last one to go shows it again and gives the painter its fading back. Main thread
// only, like every owner of one.
//
// A hider stays out of saves unless its owner saves it (SetSaved): most owners make theirs
// again when they load, and the save's own hider is gone by the time a load ends. A saved hider
// comes back from the load still counted, without touching the pointer, whose show count the
// loaded cursor brings back.
#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"

class HideCursor {
    G_DECLARE_RUNTIME_CLASS()
    struct LoadPath {};
    explicit HideCursor(LoadPath);
    // With saveOldPos the pointer goes back where it was when the hider ends; otherwise where it
    // is then counts as a fresh mouse move, so the interface looks under it again.
    explicit HideCursor(bool saveOldPos = false);
    ~HideCursor();
    HideCursor(const HideCursor&) = delete;
    HideCursor& operator=(const HideCursor&) = delete;

    // An owner that saves the hider with itself (its member callback persists the pointer).
    void SetSaved(bool saved);

    static int GetHideCount() { return msHideCursorCount; }

    static bool PersistMembers(void* object, GPersistState& state, int version);
    static bool PersistStatics(GPersistState& state, int version);

private:
    bool mSaveOldPos = false;
    GPoint mPos;
    static int msHideCursorCount;
    static bool msOldFading;
};
