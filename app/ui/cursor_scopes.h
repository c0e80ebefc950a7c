#pragma once
// Scoped states of the game's pointer. Each does nothing to the wait cursor or the automatic
// wait while the interface (and with it the cursor) does not exist.
class Cursor;

// The interface manager's cursor; null without one.
Cursor* GetGameCursor();

// The game is busy: engine time stands still and the wait cursor shows.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// The pointer shows whatever hid it, until the scope ends.
class ForceShowCursor {
public:
    ForceShowCursor();
    ~ForceShowCursor();
    ForceShowCursor(const ForceShowCursor&) = delete;
    ForceShowCursor& operator=(const ForceShowCursor&) = delete;
    // The show count the pointer gets back when the scope ends (0 leaves it hidden).
    void SetOldShowCount(int count) { mOldShowCount = count; }

private:
    int mOldShowCount = 0;
};

// No automatic wait cursor while one of these lives (a long wait the player expects).
class SuspendAutoWait {
public:
    SuspendAutoWait();
    ~SuspendAutoWait();
    SuspendAutoWait(const SuspendAutoWait&) = delete;
    SuspendAutoWait& operator=(const SuspendAutoWait&) = delete;
};
