/*
 * Fills the model name of a walk request and carries the request through a save. Saving and
 * loading share one list of members, so both sides agree on names and order. After a load the
 * values are repaired in place, because the walker takes them as they are.
 */
#include "app/actors/walk_to_info.h"

#include "engine/core/string_utils.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <cmath>
#include <cstring>

void WalkToInfo::SetModelName(const char* name) {
    // Clearing the whole array first keeps the last byte zero: a name of 40 characters is cut to
    // 31 and still ends properly, and a null name leaves an empty one.
    std::memset(mModelName, 0, sizeof mModelName);
    if (name != nullptr) {
        std::strncpy(mModelName, name, sizeof mModelName - 1);
    }
}

bool WalkToInfo::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kGroup);
    bool ok = PersistVector(s, "mDestPos", mDestPos, GVector3());
    // The call stands left of the && so that each later member is still transferred after one has
    // failed; the result only remembers the failure.
    ok = PersistFloat(s, "mDestPosAccuracy", mDestPosAccuracy, 0.0f) && ok;
    ok = PersistFloat(s, "mDestHeading", mDestHeading, 0.0f) && ok;
    ok = PersistFloat(s, "mDestHeadingAccuracy", mDestHeadingAccuracy, 0.0f) && ok;
    ok = PersistBool(s, "mbStartIdle", mbStartIdle, false) && ok;
    ok = PersistBool(s, "mbSkipToView", mbSkipToView, false) && ok;
    ok = PersistBool(s, "mbAutoScrWalk", mbAutoScrWalk, false) && ok;
    ok = PersistBool(s, "mbUserWalk", mbUserWalk, false) && ok;
    ok = PersistInt(s, "mDestPosMustBeExact", mDestPosMustBeExact, 0) && ok;
    ok = PersistInt(s, "mUsePathEndAsDestHeading", mUsePathEndAsDestHeading, 0) && ok;
    ok = PersistInt(s, "mStopType", mStopType, 0) && ok;
    ok = PersistInt(s, "mKeepHandsOff", mKeepHandsOff, 0) && ok;
    ok = PersistName32(s, "mModelName", mModelName, "") && ok;
    ok = PersistVector(s, "mModelPos", mModelPos, kWalkUnsetVector) && ok;
    ok = PersistFloat(s, "mModelHeading", mModelHeading, 0.0f) && ok;
    ok = PersistFloatRect(s, "mRegion", mRegion, GFloatRect()) && ok;
    if (!s.IsSaving()) {
        mModelName[sizeof mModelName - 1] = '\0';
        // A hostile save must not steer with NaN.
        for (float* f :
             {&mDestPos.x, &mDestPos.y, &mDestPos.z, &mDestPosAccuracy, &mDestHeading,
              &mDestHeadingAccuracy, &mModelPos.x, &mModelPos.y, &mModelPos.z, &mModelHeading}) {
            // Infinities are replaced as well as NaN, but kWalkUnset is finite, so a member that
            // was saved as unset stays unset.
            if (!std::isfinite(*f)) {
                *f = 0.0f;
            }
        }
        // A number outside the enum, such as 7, falls back to the plainest choice without making
        // the load fail.
        if (mUsePathEndAsDestHeading < 0 || mUsePathEndAsDestHeading > 2) {
            mUsePathEndAsDestHeading = kKeepHeading;
        }
        if (mStopType < 0 || mStopType > 2) {
            mStopType = kNoStop;
        }
    }
    return ok;
}
