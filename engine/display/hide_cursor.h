#pragma once
// Hides the program's cursor for the object's life. Only the first of nested hiders lowers the
// show count and turns the current painter's fading off (a fade-in would bring the pointer
// back); the last one to go shows it again and gives the painter its fading back. Main thread
// only, like every owner of one.
#include "engine/core/rect.h"

class HideCursor {
public:
    // With saveOldPos the pointer goes back where it was when the hider ends; otherwise where it
    // is then counts as a fresh mouse move, so the interface looks under it again.
    explicit HideCursor(bool saveOldPos = false);
    ~HideCursor();
    HideCursor(const HideCursor&) = delete;
    HideCursor& operator=(const HideCursor&) = delete;

    static int GetHideCount() { return msHideCursorCount; }

private:
    bool mSaveOldPos = false;
    GPoint mPos;
    static int msHideCursorCount;
    static bool msOldFading;
};
