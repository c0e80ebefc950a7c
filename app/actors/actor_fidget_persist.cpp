// What a save keeps of an actor's fidgets.
#include "app/actors/actor.h"
#include "app/actors/actor_fidget.h"
#include "app/anim/autoscript.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {

// An owned script: a loaded one is taken only when this load made it and no other slot took
// it yet (a damaged save naming one script twice would otherwise have two owners).
bool PersistScript(GPersistState& s, const char* name, AutoScript*& slot) {
    AutoScript* script = slot;
    const bool ok = PersistPointer(s, name, script);
    if (s.IsSaving() || script == slot) {
        return ok;
    }
    GPersistLoader* loader = s.GetLoader();
    if (script != nullptr && (loader == nullptr || !loader->Claim(script))) {
        script = nullptr;
    }
    delete slot;
    slot = script;
    return ok;
}

} // namespace

bool ActorFidget::PersistMembers(void* object, GPersistState& s, int version) {
    auto* f = static_cast<ActorFidget*>(object);
    bool ok = PersistInt(s, "mFidgetState", f->mFidgetState, kNone);
    ok = PersistInt(s, "mNextFidgetState", f->mNextFidgetState, kNone) && ok;
    ok = PersistScript(s, "mpIdleScr", f->mpIdleScr) && ok;
    ok = PersistScript(s, "mpTalkScr", f->mpTalkScr) && ok;
    ok = PersistScript(s, "mpListenScr", f->mpListenScr) && ok;
    ok = PersistPointer(s, "mpParent", f->mpParent) && ok;
    ok = f->mExtNotify.Persist(s, "mExtNotify") && ok;
    ok = PersistInt(s, "mAttSentCount", f->mAttSentCount, 0) && ok;
    ok = PersistStringOrEmpty(s, "msSetFilename", f->msSetFilename) && ok;
    // Tells a slot a script emptied on purpose from a script an older save could not hold:
    // saves from version 4 hold every script, so an empty slot in them stays empty.
    if (s.IsSaving()) {
        f->mbScriptsSaved = true;
    }
    if (s.IsSaving() || version >= 4) {
        ok = PersistBool(s, "scriptsSaved", f->mbScriptsSaved, false) && ok;
    } else {
        f->mbScriptsSaved = false;
    }
    if (!s.IsSaving()) {
        if (f->mFidgetState < kIdle || f->mFidgetState > kNone) {
            f->mFidgetState = kNone;
        }
        if (f->mNextFidgetState < kIdle || f->mNextFidgetState > kNone) {
            f->mNextFidgetState = kNone;
        }
        // The notifications the count stands for went with the old session's queue only when
        // the queue was not saved; a count can never exceed what a frame could post.
        f->mAttSentCount = std::clamp(f->mAttSentCount, 0, 64);
    }
    return ok;
}

void ActorFidget::OnGameLoaded(Actor* actor) {
    mpParent = actor;
    if (actor == nullptr) {
        return;
    }
    // A save that could not hold the actor's scripts gives back the actor's own fidget files.
    if (!mbScriptsSaved && mpIdleScr == nullptr && mpTalkScr == nullptr && mpListenScr == nullptr) {
        mpIdleScr = MakeScript(actor->mInitIdleFidget);
        mpTalkScr = MakeScript(actor->mInitTalkFidget);
        mpListenScr = MakeScript(actor->mInitListenFidget.empty() ? actor->mInitTalkFidget
                                                                  : actor->mInitListenFidget);
        // The idle that played goes on from its start, so the actor is not left standing.
        const bool idled = (mFidgetState == kIdle || mFidgetState == kIdleComplex) &&
                           actor->mState == Actor::kStateFidget;
        if (mFidgetState != kNone) {
            mFidgetState = kNone;
            SetActorState(Actor::kStateHeld);
        }
        if (idled && mpIdleScr != nullptr) {
            StartScript(kKindIdle, mpIdleScr);
        }
    }
}
