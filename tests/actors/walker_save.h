#pragma once
// An actor's walk through a save, as the game's save holds it: the walker's members and, beside
// them, the actor's own state (walking, fidgeting, held), which the actor's save carries. The
// actor's members cannot be read here whole: its part objects travel as pointers, which need
// the game's loader.
#include "app/actors/actor.h"
#include "engine/storage/member_persist.h"
#include "tests/support/persist_roundtrip.h"

#include <string>

inline std::string SaveActorWalk(Actor& actor, bool text) {
    return PersistWrite(text, "ActorWalker", [&](GPersistState& s) {
        ActorWalker::PersistMembers(actor.mpWalkerMgr, s, 14);
        PersistInt(s, "mState", actor.mState, 0);
    });
}

inline void LoadActorWalk(Actor& actor, const std::string& data, bool text) {
    PersistRead(data, text, "ActorWalker", [&](GPersistState& s) {
        ActorWalker::PersistMembers(actor.mpWalkerMgr, s, 14);
        PersistInt(s, "mState", actor.mState, 0);
    });
}
