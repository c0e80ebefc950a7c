#pragma once
// SDL connects to the session's message bus as it starts (for the screen saver and input
// methods). Where the session has no bus, the bus library would launch one for the program
// alone: it forks the whole process to run a launcher, which costs the start-up a copy of
// every page table and, where the launcher is installed, leaves a bus daemon that only this
// program knew. Such a bus serves neither purpose, so it is not asked for.
#include "platform/os/environment_default.h"

namespace plat::sdl {

// While it lives, a session without a bus of its own reports none to whatever connects
// (the address names a transport no library knows, which fails at once); a session bus that
// is named or that the user's runtime directory holds is left as it is. The environment is
// as it was afterwards, so no program this one starts inherits the address.
class NoLaunchedSessionBus {
public:
    NoLaunchedSessionBus();

private:
    EnvironmentDefault mAddress;
};

} // namespace plat::sdl
