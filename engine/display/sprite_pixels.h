/*
 * Locks a sprite's pixels through the engine when built and unlocks them when destroyed, so a
 * caller checks IsValid first and then reaches pixels with At for as long as the object lives.
 */
#pragma once
// A locked view of a sprite's 16-bit pixels for the view's life.
#include "engine/core/ventrix.h"

#include <cstddef>
#include <cstdint>

class SpritePixels {
public:
    SpritePixels(Ventrix& engine, std::uint32_t sprite)
        : mEngine(engine), mSprite(sprite), mBits(engine.LockSpritePixels(sprite, &mPitch)) {}
    ~SpritePixels() {
        if (mBits)
            mEngine.UnlockSpritePixels(mSprite);
    }
    SpritePixels(const SpritePixels&) = delete;
    SpritePixels& operator=(const SpritePixels&) = delete;
    // The pitch counts bytes, so the row step is made on a byte pointer and only then x steps in
    // 16-bit pixels.
    std::uint16_t* At(int x, int y) const {
        return reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(mBits) +
                                                static_cast<std::ptrdiff_t>(y) * mPitch) +
               x;
    }
    bool IsValid() const { return mBits != nullptr; }
    int GetPitch() const { return mPitch; }

private:
    Ventrix& mEngine;
    std::uint32_t mSprite;
    // Declared before mBits so that its 0 is stored before the lock in mBits' initialiser writes
    // the real pitch.
    int mPitch = 0;
    std::uint16_t* mBits;
};
