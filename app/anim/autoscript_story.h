#pragma once
// What autoscripts ask of the running story: the application's animator, the flags and
// locations by name, the actors' places and the class an actor's script saves its actor as. The
// application installs the story while it exists; without it names find nothing and changes go
// nowhere.
#include <string>

class Animator;
class GRuntimeClass;

class AutoScriptStory {
public:
    virtual ~AutoScriptStory() = default;

    virtual Animator* GetAnimator() { return nullptr; }
    virtual bool LookupFlag(const char*, int&) { return false; }
    // Empty for a flag the story does not have.
    virtual std::string FlagName(int) { return std::string(); }
    virtual void SetGameFlag(int, bool) {}
    virtual bool FindLocation(const char*, int&) { return false; }
    // A noun that is no actor has no location to set.
    virtual void SetActorLocation(int /*noun*/, int /*location*/) {}
    // The declared class of a script's saved actor.
    virtual GRuntimeClass* ActorClass() { return nullptr; }
};

// Installs the story (null: the empty one). The object stays the caller's.
void InstallAutoScriptStory(AutoScriptStory* story);
AutoScriptStory& GetAutoScriptStory();
