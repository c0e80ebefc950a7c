#include "engine/audio/direct_sound_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <cmath>

// Saved among the engine's own objects, before its resource data: a load has ended the old
// game's sounds and brought the saved ones back under their ids before any owner of a sound id
// reads its members.
GRuntimeClass GSoundMgr::sRuntimeClass("GSoundMgr", 2, sizeof(GSoundMgr), 50, nullptr,
                                       &GSoundMgr::PersistMembers, nullptr, 0, nullptr);

bool GSoundMgr::SavedSound::Persist(GPersistState& s, const char* member) {
    GPersistScope scope(s, member, GPersistScope::kMember);
    bool ok = PersistInt(s, "id", id, 0);
    ok = PersistString(s, "name", name, "") && ok;
    ok = PersistInt(s, "type", type, 0) && ok;
    ok = PersistInt(s, "positionMs", positionMs, 0) && ok;
    ok = PersistBool(s, "paused", paused, false) && ok;
    ok = PersistBool(s, "loop", loop, false) && ok;
    ok = PersistFloat(s, "level", level, 100.0f) && ok;
    ok = PersistInt(s, "priority", priority, 0) && ok;
    ok = PersistBool(s, "is3D", is3D, false) && ok;
    if (is3D) {
        ok = PersistVector(s, "position", position, GVector3{}) && ok;
        ok = PersistFloat(s, "minDistance", minDistance, 0.0f) && ok;
        ok = PersistFloat(s, "maxDistance", maxDistance, 0.0f) && ok;
    }
    return ok;
}

bool GSoundMgr::PersistMembers(void* object, GPersistState& state, int version) {
    auto* mgr = static_cast<GSoundMgr*>(object);
    float rolloff = mgr->soundRolloff;
    GVector3 position = mgr->listenerPos;
    float heading = mgr->listenerHeading;
    float vertical = mgr->listenerHeadingVertAngle;
    bool ok = PersistFloat(state, "soundRolloff", rolloff, 3.0f);
    ok = PersistVector(state, "listenerPos", position, GVector3{}) && ok;
    ok = PersistFloat(state, "listenerHeading", heading, 0.0f) && ok;
    ok = PersistFloat(state, "listenerHeadingVertAngle", vertical, 0.0f) && ok;
    // A save of the first form holds no sounds: loading it still ends the old game's.
    std::vector<SavedSound> sounds;
    if (state.IsSaving())
        sounds = mgr->SaveSounds();
    if (state.IsSaving() || version >= 2)
        ok = PersistSequence(state, "playingSounds", sounds) && ok;
    if (!state.IsSaving()) {
        // Values that are not finite would poison every 3D volume: keep the current ones.
        auto finite = [](float v) { return std::isfinite(v); };
        if (finite(rolloff))
            mgr->soundRolloff = rolloff;
        if (finite(position.x) && finite(position.y) && finite(position.z) && finite(heading) &&
            finite(vertical))
            mgr->SetListener(position, heading, vertical);
        mgr->RestoreSounds(sounds);
    }
    return ok;
}
