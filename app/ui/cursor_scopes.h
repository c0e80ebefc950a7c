#pragma once
// Scoped states of the game's pointer. Each does nothing to the wait cursor or the automatic
// wait while the interface (and with it the cursor) does not exist.
#include "engine/core/runtime_class.h"

#include <memory>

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

// The pointer shows whatever hid it, until the scope ends. Like a hider, it stays out of saves
// unless its owner saves it with itself (SetSaved); a loaded one only holds the count to give
// back, the loaded cursor bringing the pointer's own.
class ForceShowCursor {
    G_DECLARE_RUNTIME_CLASS()
    struct LoadPath {};
    explicit ForceShowCursor(LoadPath);
    ForceShowCursor();
    ~ForceShowCursor();
    ForceShowCursor(const ForceShowCursor&) = delete;
    ForceShowCursor& operator=(const ForceShowCursor&) = delete;
    // The show count the pointer gets back when the scope ends (0 leaves it hidden).
    void SetOldShowCount(int count) { mOldShowCount = count; }
    void SetSaved(bool saved);
    // One its owner saves with itself (a screen that forces the pointer on while it is up).
    static std::unique_ptr<ForceShowCursor> MakeSaved();
    static bool PersistMembers(void* object, GPersistState& state, int version);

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
