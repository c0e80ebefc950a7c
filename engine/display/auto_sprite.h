#pragma once
// One-resource holders for private off-screen images whose size follows their owner's: asked
// for a size, a holder keeps its resource when the size is unchanged and otherwise replaces it
// with a fresh one under a generated unique name. The sprite counter is saved with the game,
// so restored holders never collide with new ones.
#include "engine/core/rect.h"

#include <cstdint>

class GPersistState;

class GAutoSprite {
public:
    GAutoSprite() = default;
    ~GAutoSprite() { Release(); }
    GAutoSprite(const GAutoSprite&) = delete;
    GAutoSprite& operator=(const GAutoSprite&) = delete;

    void SetSize(const char* name, int width, int height, int format);
    void Release();
    // Holds the handle from now on, taking over its lock.
    void Attach(std::uint32_t handle);
    bool Blit(std::uint32_t source, GPoint point, const GRect* sourceRect);
    GSize GetSize();
    bool Persist(GPersistState& state, const char* name);
    std::uint32_t GetHandle() const { return mHandle; }

    // The class's static member "counter": saving writes it; loading keeps the larger of the
    // saved value and the running one.
    static bool PersistCounter(GPersistState& state);
    static int GetCounter();
    static void SetCounter(int value);

private:
    std::uint32_t mHandle = 0;
};

class GAutoBitmap8 {
public:
    GAutoBitmap8() = default;
    ~GAutoBitmap8() { Release(); }
    GAutoBitmap8(const GAutoBitmap8&) = delete;
    GAutoBitmap8& operator=(const GAutoBitmap8&) = delete;

    // A zero size only releases.
    void SetSize(int width, int height);
    void Release();
    std::uint32_t GetHandle() const { return mHandle; }

private:
    std::uint32_t mHandle = 0;
};
