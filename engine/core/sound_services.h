#pragma once
// What the engine object needs of the sound side. The audio subsystem derives the real sound
// manager from this; until then the engine runs with this silent one.

class GSoundMgr {
public:
    virtual ~GSoundMgr() = default;
    // Once per frame, after the animations.
    virtual void Update() {}
    // Before deletion, at engine shut-down.
    virtual void Shutdown() {}

    // True once a sound output exists.
    bool mRunning = false;
    int mCaptionThreshold = 0;
};
