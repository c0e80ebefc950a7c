#include "engine/audio/direct_sound_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <cmath>

GRuntimeClass GSoundMgr::sRuntimeClass("GSoundMgr", 1, sizeof(GSoundMgr),
                                       GRuntimeClass::kDefaultOrder, nullptr,
                                       &GSoundMgr::PersistMembers, nullptr, 0, nullptr);

bool GSoundMgr::PersistMembers(void* object, GPersistState& state, int) {
    auto* mgr = static_cast<GSoundMgr*>(object);
    float rolloff = mgr->soundRolloff;
    GVector3 position = mgr->listenerPos;
    float heading = mgr->listenerHeading;
    float vertical = mgr->listenerHeadingVertAngle;
    bool ok = PersistFloat(state, "soundRolloff", rolloff, 3.0f);
    ok = PersistVector(state, "listenerPos", position, GVector3{}) && ok;
    ok = PersistFloat(state, "listenerHeading", heading, 0.0f) && ok;
    ok = PersistFloat(state, "listenerHeadingVertAngle", vertical, 0.0f) && ok;
    if (!state.IsSaving()) {
        // Values that are not finite would poison every 3D volume: keep the current ones.
        auto finite = [](float v) { return std::isfinite(v); };
        if (finite(rolloff))
            mgr->soundRolloff = rolloff;
        if (finite(position.x) && finite(position.y) && finite(position.z) && finite(heading) &&
            finite(vertical))
            mgr->SetListener(position, heading, vertical);
    }
    return ok;
}
