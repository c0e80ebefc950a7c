#pragma once
// An actor and where it stood when a walker planned around it; the walker's list of actors
// to avoid.
#include "engine/core/float_point.h"

#include <vector>

class Actor;
class GPersistState;

struct ActorLocation {
    Actor* actor = nullptr; // not owned
    GFloatPoint location;

    // "actor" and "actorLoc"; true only when both were exchanged.
    bool Persist(GPersistState& state, const char* name);
};

class ActorLocationList : public std::vector<ActorLocation> {
public:
    const ActorLocation* Find(const Actor* actor) const;
    // Same actors, each within 3 units in both coordinates of where it stood in the other.
    bool IsSame(const ActorLocationList& other) const;
};
