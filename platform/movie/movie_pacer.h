#pragma once
// Paces a movie by the engine's millisecond clock: frame n (from 0) is due n / fps seconds of
// running time after the start; pauses stop the running time.
#include <cstdint>

namespace plat {

class MoviePacer {
public:
    // Running from now at rate / div frames per second (div 0 counts as 1).
    void Reset(std::uint32_t rate, std::uint32_t div);
    void SetPaused(bool on);
    bool IsPaused() const { return mPaused; }
    // Milliseconds of running time since the reset.
    std::uint32_t GetElapsed() const;
    // Milliseconds of running time at which frame `index` is due.
    std::uint64_t GetDueTime(std::uint64_t index) const;
    // True while paused or while frame `index` is not yet due.
    bool IsEarly(std::uint64_t index) const;

private:
    std::uint32_t mStart = 0;
    std::uint32_t mPausedAt = 0;
    bool mPaused = false;
    std::uint32_t mRate = 1;
    std::uint32_t mDiv = 1;
};

} // namespace plat
