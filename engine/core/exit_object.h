#pragma once
// Objects whose DoExit runs when the entry point ends, last added first.
#include <memory>

class GExitObject {
public:
    virtual ~GExitObject() = default;
    virtual void DoExit() = 0;
};

void PushExitObject(std::unique_ptr<GExitObject> object);
// Runs and deletes every exit object, newest first; exceptions from DoExit are swallowed.
void RunExitObjects();
// Deletes every exit object without running it (the shut-down has already happened).
void DiscardExitObjects();
bool HasExitObjects();
