#pragma once
// What the engine object needs of the sound side. The audio subsystem derives the real sound
// manager from this; until then the engine runs with this silent one.

#include <vector>

class GSoundMgr {
public:
    virtual ~GSoundMgr() = default;
    // Once per frame, after the animations.
    virtual void Update() {}
    // Before deletion, at engine shut-down.
    virtual void Shutdown() {}

    // What a pause needs: the ids of the sounds playing now (paused ones included), their
    // paused state, and pausing, stopping and resuming one of them.
    virtual std::vector<int> GetPlayingSounds() { return {}; }
    virtual bool IsSoundPaused(int) { return false; }
    virtual void PauseSound(int) {}
    virtual void StopSound(int) {}
    virtual void ResumeSound(int) {}

    // True once a sound output exists.
    bool mRunning = false;
    int mCaptionThreshold = 0;
};
