#pragma once
// One copy per session: a named guard held for the life of the process, and a way for a second
// copy to ask the first to bring its window to the front.
#include <memory>

namespace plat {

class SingleInstanceGuard {
public:
    virtual ~SingleInstanceGuard() = default;
};

// Takes the guard of this name. When another process of this user and display holds it,
// *alreadyExists is set and null returned. The holder answers raise requests by bringing its
// window of the requested class to the front (on its main thread, at its next message peek).
// The guard is a lock file only this user can take, in the user's private runtime directory;
// without such a directory null is returned with *alreadyExists false (the caller runs
// unguarded). Destroying the guard stops its thread before the lock goes.
std::unique_ptr<SingleInstanceGuard> AcquireSingleInstance(const char* name, bool* alreadyExists);

// Asks the holder of the guard to bring its window of the class to the front. False when no
// holder answered.
bool BringOtherInstanceToFront(const char* name, const char* className);

} // namespace plat
