#pragma once
// The nested lock of the screen and depth surfaces for the software rasterizer, which draws
// straight into their pixels. Only the software renderer locks; other renderers only count.
#include <algorithm>
#include <climits>

void LockScreen();
void UnlockScreen();
// The pixels published while the screen is locked (null otherwise).
void* GetLockedScreenBits();
void* GetLockedDepthBits();

// The rows drawn into the locked screen: whoever draws into its pixels widens them, and the
// last unlock tells the screen, which then knows that no other row changed.
struct GScreenRows {
    int top = INT_MAX;
    int bottom = INT_MIN;
    void Add(int y) {
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    }
};
// Null while the screen is not locked.
GScreenRows* GetLockedScreenRows();
// Every row of the screen counts as written: a drawing into pixels bound while the screen was
// locked, after the lock has ended.
void NoteScreenWrittenWhole();
