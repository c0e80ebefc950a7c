#pragma once
// One noun-verb-case action: how the ego approaches the noun and which script then runs.

#include <string>

class GPersistState;

// Approach types; 9 is only ever made by floor clicks.
enum ApproachType : int {
    ApproachType_NoApproach = 0,
    ApproachType_WalkTo = 1,
    ApproachType_WalkToAnim = 2,
    ApproachType_WalkNear = 3,
    ApproachType_WalkNearModel = 4,
    ApproachType_WalkToRegion = 5,
    ApproachType_TurnTo = 6,
    ApproachType_TurnToModel = 7,
    ApproachType_WalkToSee = 8,
    ApproachType_UserWalk = 9,
};

struct NVCActionBody {
    std::string egoTarget;
    int egoApproach = ApproachType_NoApproach;
    std::string action;
    int talker = 0;
    bool isDefault = false;

    // The five fields by name, inside the caller's scope.
    bool PersistFields(GPersistState& state);
};

struct NVCAction {
    int mNoun = 0;
    int mVerb = 0;
    int mCase = 0;
    NVCActionBody mBody;
    bool mAllowEasySkip = false;

    bool IsEmpty() const { return mNoun == 0; }
    bool Matches(const NVCAction& other) const {
        return mNoun == other.mNoun && mVerb == other.mVerb && mCase == other.mCase;
    }
    // A member scope of its own.
    bool Persist(GPersistState& state, const char* name);
};

struct CaseLogic {
    int mCase = 0;
    std::string evalString;
    // "file, line N" of the condition, for the compiler's messages; not saved (a loaded game
    // builds its conditions without it).
    std::string mWhere;

    bool Persist(GPersistState& state, const char* name);
};
