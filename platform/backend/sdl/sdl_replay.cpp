#include "platform/backend/sdl/sdl_replay.h"

#include "platform/backend/sdl/sdl_library.h"
#include "platform/os/message_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace plat::sdl {
namespace {
// What the run goes on for after its last event or shot: the answer to the last input shows.
constexpr std::uint32_t kEndGraceMs = 1000;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
} // namespace

SdlReplay::SdlReplay() : mWallStart(std::chrono::steady_clock::now()) {}

std::unique_ptr<SdlReplay> SdlReplay::FromEnvironment() {
    const std::string path = Env("TQ5_REPLAY_INPUT");
    if (path.empty())
        return nullptr;
    std::unique_ptr<SdlReplay> replay(new SdlReplay());
    std::string error;
    if (!replay->mInput.Load(path, kOrigin, error)) {
        std::fprintf(stderr, "tq5: %s\n", error.c_str());
        replay->mFailed = true;
    }
    replay->mShotDirectory = Env("TQ5_REPLAY_SHOTS");
    if (!replay->mShotDirectory.empty() &&
        !ParseMoments(Env("TQ5_REPLAY_SHOT_TIMES"), replay->mShots, error)) {
        std::fprintf(stderr, "tq5: TQ5_REPLAY_SHOT_TIMES: %s\n", error.c_str());
        replay->mFailed = true;
    }
    const std::uint32_t lastShot = replay->mShots.empty() ? 0u : replay->mShots.back();
    replay->mEndTick = std::max(replay->mInput.LastTime(), kOrigin + lastShot) + kEndGraceMs;
    return replay;
}

void SdlReplay::Poll() {
    // The quit is asked again at every poll until the program ends: a wait loop of the start-up
    // may take one and go on.
    if (mFailed) {
        PostQuitMessage(1);
        return;
    }
    mPolled = true;
    const std::uint32_t now = mBeat.Now();
    mInput.PostDue(now);
    // The journal is over: the program ends as a termination signal would end it.
    if (mInput.Pending() == 0 && now >= mEndTick)
        PostQuitMessage(0);
}

void SdlReplay::Refresh() {
    mFrameTick = mBeat.Now();
    // Frames drawn while the game takes no input (a load's progress screen) are not the
    // game's frames: the headless replay's clock does not move for them either, and a
    // journal's next event must find the game where it would find it there.
    if (!mPolled)
        return;
    mPolled = false;
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - mWallStart);
    const std::uint32_t wait = mBeat.Frame(static_cast<std::uint64_t>(wall.count()));
    mClock.Set(mBeat.Now());
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
}

void SdlReplay::Shown(SDL_Renderer* renderer) {
    while (mNextShot < mShots.size() && kOrigin + mShots[mNextShot] <= mFrameTick)
        TakeShot(renderer, mShots[mNextShot++]);
}

void SdlReplay::TakeShot(SDL_Renderer* renderer, std::uint32_t moment) {
    int width = 0, height = 0;
    Sdl().SDL_GetRendererOutputSize(renderer, &width, &height);
    SDL_Surface* shot =
        Sdl().SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    const std::string path = mShotDirectory + "/" + std::to_string(moment) + ".bmp";
    if (shot == nullptr ||
        Sdl().SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                   shot->pitch) != 0 ||
        Sdl().SDL_SaveBMP_RW(shot, Sdl().SDL_RWFromFile(path.c_str(), "wb"), 1) != 0)
        std::fprintf(stderr, "tq5: %s: the shot cannot be written: %s\n", path.c_str(),
                     Sdl().SDL_GetError());
    if (shot != nullptr)
        Sdl().SDL_FreeSurface(shot);
}

} // namespace plat::sdl
