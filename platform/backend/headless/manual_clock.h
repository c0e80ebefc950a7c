#pragma once
// A tick source that moves only when told to. While one lives, plat::TimeGetTime reads it.
#include <atomic>
#include <cstdint>

namespace plat::headless {

class ManualClock {
public:
    explicit ManualClock(std::uint32_t start = 0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Set(std::uint32_t now) { mNow.store(now); }
    void Advance(std::uint32_t ms) { mNow.fetch_add(ms); }
    std::uint32_t Now() const { return mNow.load(); }
    // From now on a sleep on the platform moves this clock on at once instead of waiting.
    void AnswerSleeps();

private:
    std::atomic<std::uint32_t> mNow;
};

} // namespace plat::headless
