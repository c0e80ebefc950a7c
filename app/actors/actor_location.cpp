/*
 * Looks actors up by pointer and compares two position lists regardless of their order, besides
 * saving and loading single entries.
 */
#include "app/actors/actor_location.h"

#include "app/actors/actor.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <cmath>

bool ActorLocation::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kGroup);
    bool ok = PersistPointer(s, "actor", actor);
    // The call stands before "&& ok" so that the location is still exchanged when the actor
    // failed.
    ok = PersistFloatPoint(s, "actorLoc", location, GFloatPoint()) && ok;
    return ok;
}

const ActorLocation* ActorLocationList::Find(const Actor* actor) const {
    for (const ActorLocation& l : *this) {
        if (l.actor == actor) {
            return &l;
        }
    }
    return nullptr;
}

bool ActorLocationList::IsSame(const ActorLocationList& other) const {
    if (size() != other.size()) {
        return false;
    }
    for (const ActorLocation& l : *this) {
        const ActorLocation* o = other.Find(l.actor);
        // Negated so that a NaN coordinate counts as moved; a shift of 2.9 matches, one of exactly
        // 3.0 does not.
        if (o == nullptr || !(std::fabs(o->location.x - l.location.x) < 3.0f) ||
            !(std::fabs(o->location.y - l.location.y) < 3.0f)) {
            return false;
        }
    }
    return true;
}
