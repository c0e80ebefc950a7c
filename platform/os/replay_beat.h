#pragma once
// The clock of a journal replayed in a window. Each frame shown moves the tick count one fixed
// step, so that a journal plays the same frames however fast the machine draws them; and the
// frames come no faster than the wall clock's pace, so that the window shows the run at the
// speed it was recorded at. A frame that comes more than a step late starts the pace again
// from its moment, as a screen's next refresh would: the run then lags the wall, but no frame
// is ever rushed or takes a longer step to catch up.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class ReplayBeat {
public:
    // One frame of virtual time: a steady 50 frames a second.
    static constexpr std::uint32_t kStepMs = 20;

    explicit ReplayBeat(std::uint32_t start) : mTick(start) {}
    std::uint32_t Now() const { return mTick; }
    // A frame is shown `wallMs` after the replay began: the tick moves one step, and the
    // answer is how many milliseconds to wait before the next frame may follow.
    std::uint32_t Frame(std::uint64_t wallMs);

private:
    std::uint32_t mTick;
    std::uint64_t mDueWallMs = 0;
    bool mBeating = false;
};

// A list of moments in milliseconds ("2000,8500 20000": commas or spaces between them), in
// the order given made ascending. False, with what is wrong in error, for anything else.
bool ParseMoments(const std::string& text, std::vector<std::uint32_t>& out, std::string& error);

} // namespace plat
