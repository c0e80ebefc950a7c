#pragma once
// A journal replayed in the window (TQ5_REPLAY_INPUT names it): its events take the place of
// the window's keyboard and mouse, the tick count is the replay's beat (a fixed step for each
// frame shown, at no more than the wall clock's pace), and the run ends one second after the
// journal's last event. With TQ5_REPLAY_SHOTS naming a directory, the frames drawn at the
// moments TQ5_REPLAY_SHOT_TIMES lists (milliseconds from the start, as the journal counts them)
// are written there as "<moment>.bmp"; the run lasts until the last of them is taken.
#include "platform/backend/headless/manual_clock.h"
#include "platform/os/input_replay.h"
#include "platform/os/replay_beat.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;

namespace plat::sdl {

class SdlReplay {
public:
    // The tick count's value at the program's start, where the journal's times count from.
    static constexpr std::uint32_t kOrigin = 1000;

    // Null unless TQ5_REPLAY_INPUT names a journal. A journal (or list of moments) that cannot
    // be read is reported on stderr, and the run ends with code 1 at its first poll instead of
    // taking the window's input.
    static std::unique_ptr<SdlReplay> FromEnvironment();

    // Posts the events that are due; ends the program once the replay is over.
    void Poll();
    // The display's refresh: the frame drawn at the present tick is being shown; when the
    // game has asked for input since the last one, the clock moves a step and waits for the
    // wall clock's pace.
    void Refresh();
    // The frame is on the renderer, not yet presented: a shot is taken if one is due.
    void Shown(SDL_Renderer* renderer);

private:
    SdlReplay();
    void TakeShot(SDL_Renderer* renderer, std::uint32_t moment);

    headless::ManualClock mClock{kOrigin};
    ReplayBeat mBeat{kOrigin};
    InputReplay mInput;
    std::chrono::steady_clock::time_point mWallStart;
    std::uint32_t mFrameTick = kOrigin;
    std::string mShotDirectory;
    std::vector<std::uint32_t> mShots;
    std::size_t mNextShot = 0;
    std::uint32_t mEndTick = kOrigin;
    bool mFailed = false;
    // Whether the game has asked for input since the last frame.
    bool mPolled = false;
};

} // namespace plat::sdl
