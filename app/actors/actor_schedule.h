#pragma once
// The one-shot timer that ends a walker's collision pause. It runs on the clock of the layer
// that was on top when the pause began, and it is saved with the game, so a pause in progress
// goes on after a load.
#include "engine/core/timer.h"

class ActorWalker;

class ActorSchedule : public Timer {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Attached to the top layer and started: due delayMs from now.
    ActorSchedule(ActorWalker* walker, int delayMs);
    explicit ActorSchedule(LoadPath path);
    ~ActorSchedule() override;

    // Hands control back to the walker, which deletes the timer.
    void OnTimer(int dueTime, int currentTime) override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    ActorWalker* mWalker = nullptr; // not owned; cleared when the walker lets go
};
