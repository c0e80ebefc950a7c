#pragma once
// The game's seedable pseudo-random draws of 0..32767: footstep picks, face timers, walker
// pauses and the scripts' random functions. Tests seed it to replay a run exactly.
#include <cstdint>

class GRandom {
public:
    static constexpr int kMax = 32767;
    // Where a new generator, and the game's at each program start, begins.
    static constexpr std::uint32_t kStartSeed = 1;

    explicit GRandom(std::uint32_t seed = kStartSeed) : mState(seed) {}
    void Seed(std::uint32_t seed) { mState = seed; }
    // The next draw, 0..32767.
    int Next() {
        mState = mState * 214013u + 2531011u;
        return static_cast<int>((mState >> 16) & 0x7FFFu);
    }
    std::uint32_t GetState() const { return mState; }

    // The program's one generator.
    static GRandom& Global();

private:
    std::uint32_t mState;
};
