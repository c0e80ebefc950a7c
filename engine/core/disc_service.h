#pragma once
// What the engine object needs of the disc manager, which lives with the file code: one is
// made at start-up (before the game's pre-initialisation), ticked once a frame with the game
// time, and deleted at shut-down. The file side installs the maker; without one the engine
// runs without a disc manager.
#include <memory>

class GDiscService {
public:
    virtual ~GDiscService() = default;
    // The per-frame tick, with the frame's game time.
    virtual void Tick(int now) = 0;
};

// The player quit while a disc was awaited (raised with the user-abort code 'DIE!'). It unwinds
// whatever asked for the disc; the main loop drops it and ends on the quit the wait posts again.
struct UserAbort {
    static constexpr unsigned kCode = 0x44494521;
};

using GDiscServiceMaker = std::unique_ptr<GDiscService> (*)();
// Null removes the maker.
void SetDiscServiceMaker(GDiscServiceMaker maker);
GDiscServiceMaker GetDiscServiceMaker();
