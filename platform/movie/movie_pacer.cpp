/*
 * Compares a frame's due time with running time held as unsigned tick differences, which stay
 * right when the tick count wraps.
 */
#include "platform/movie/movie_pacer.h"

#include "platform/os/clock.h"

namespace plat {

void MoviePacer::Reset(std::uint32_t rate, std::uint32_t div) {
    mRate = rate == 0 ? 1 : rate;
    mDiv = div == 0 ? 1 : div;
    mStart = TimeGetTime();
    mPausedAt = mStart;
    mPaused = false;
}

void MoviePacer::SetPaused(bool on) {
    if (on == mPaused)
        return;
    const std::uint32_t now = TimeGetTime();
    if (on)
        mPausedAt = now;
    else
        mStart += now - mPausedAt; // the paused span does not count
    mPaused = on;
}

std::uint32_t MoviePacer::GetElapsed() const {
    return (mPaused ? mPausedAt : TimeGetTime()) - mStart;
}

std::uint64_t MoviePacer::GetDueTime(std::uint64_t index) const {
    // Multiplying before dividing keeps the fraction: frame 10 at 30000/1001 is due at 10 * 1000 *
    // 1001 / 30000 = 333 ms.
    return index * 1000u * mDiv / mRate;
}

bool MoviePacer::IsEarly(std::uint64_t index) const {
    return mPaused || GetElapsed() < GetDueTime(index);
}

} // namespace plat
