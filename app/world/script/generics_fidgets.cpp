// Script commands on actors' fidgets: which autoscript each kind plays, and starting and
// stopping them. Kinds: 0 idle, 1 listen, 2 talk.
#include "app/actors/actor.h"
#include "app/world/script/generics.h"
#include "app/world/script/generics_cast.h"

#include <string>

namespace {
// Turns script commands on fidgets into calls on an actor. The three set commands share one helper
// and the three start commands another, each adding only its kind number, while the stop command
// names no kind. Outside the preload pass, each looks the actor up by name and returns 1 if there
// is none, or 0 once the actor has been called.
constexpr int kIdle = 0;
constexpr int kListen = 1;
constexpr int kTalk = 2;

// A script may pass no notification; the actor then gets a default one, so no caller needs its own
// null check.
GNotification Wait(GNotification* notify) {
    return notify != nullptr ? *notify : GNotification();
}
} // namespace

int Generics::SetFidgetScript(int preload, GNotification* notify, int kind, const char* actorName,
                              const char* gasName) {
    const std::string file =
        gasName != nullptr && *gasName != '\0' ? std::string(gasName) + ".gas" : std::string();
    // The preload pass looks up no actor and changes none. An empty name has nothing to load and
    // gives 1 here, although the same call clears the fidget in the real run.
    if (preload)
        return file.empty() ? 1 : Preload(file.c_str(), nullptr);
    Actor* actor = cast::FindActor(actorName);
    // A null script name is an error, whereas an empty one is a valid request to clear the kind's
    // script.
    if (actor == nullptr || gasName == nullptr)
        return 1;
    if (file.empty())
        actor->ClearFidget(kind, Wait(notify));
    else
        actor->SetFidget(kind, file, Wait(notify));
    return 0;
}

int Generics::SetIdleGAS(int preload, GNotification* notify, const char* actorName,
                         const char* gasName) {
    return SetFidgetScript(preload, notify, kIdle, actorName, gasName);
}

int Generics::SetListenGAS(int preload, GNotification* notify, const char* actorName,
                           const char* gasName) {
    return SetFidgetScript(preload, notify, kListen, actorName, gasName);
}

int Generics::SetTalkGAS(int preload, GNotification* notify, const char* actorName,
                         const char* gasName) {
    return SetFidgetScript(preload, notify, kTalk, actorName, gasName);
}

int Generics::StartFidgetOf(GNotification* notify, int kind, const char* actorName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr)
        return 1;
    actor->StartFidget(kind, Wait(notify));
    return 0;
}

int Generics::StartIdleFidget(GNotification* notify, const char* actorName) {
    return StartFidgetOf(notify, kIdle, actorName);
}

int Generics::StartListenFidget(GNotification* notify, const char* actorName) {
    return StartFidgetOf(notify, kListen, actorName);
}

int Generics::StartTalkFidget(GNotification* notify, const char* actorName) {
    return StartFidgetOf(notify, kTalk, actorName);
}

int Generics::StopFidget(GNotification* notify, const char* actorName) {
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr)
        return 1;
    actor->StopFidget(Wait(notify));
    return 0;
}
