#pragma once
// One walk request as the walker takes it: where to go, how exactly, how to face at the end,
// when to stop early and what the actor does afterwards. A plain value, copied whole.
#include "engine/core/float_rect.h"
#include "engine/core/vector3.h"

class GPersistState;

inline constexpr float kWalkUnset = 2147483648.0f;
inline constexpr GVector3 kWalkUnsetVector{kWalkUnset, kWalkUnset, kWalkUnset};

struct WalkToInfo {
    // How the final heading is chosen (mUsePathEndAsDestHeading).
    enum EndHeading : int { kKeepHeading = 0, kFaceDestination = 1, kFaceModel = 2 };
    // Early stops (mStopType).
    enum StopType : int { kNoStop = 0, kStopWhenSeen = 1, kStopInRegion = 2 };

    GVector3 mDestPos = kWalkUnsetVector;
    float mDestPosAccuracy = 4.0f;
    float mDestHeading = kWalkUnset;
    // Unset: no final turn.
    float mDestHeadingAccuracy = kWalkUnset;
    bool mbStartIdle = true;
    bool mbSkipToView = true;
    bool mbAutoScrWalk = true;
    bool mbUserWalk = false;
    int mDestPosMustBeExact = 0;
    int mUsePathEndAsDestHeading = kKeepHeading;
    int mStopType = kNoStop;
    int mKeepHandsOff = 0;
    char mModelName[32] = {};
    GVector3 mModelPos = kWalkUnsetVector;
    float mModelHeading = 0.0f;
    // Empty: left and top at +2^31, right and bottom at -2^31.
    GFloatRect mRegion{kWalkUnset, kWalkUnset, -kWalkUnset, -kWalkUnset};

    bool HasDestHeading() const { return mDestHeading != kWalkUnset; }
    bool HasHeadingTolerance() const { return mDestHeadingAccuracy != kWalkUnset; }
    void SetModelName(const char* name);

    // A group of the members by name.
    bool Persist(GPersistState& state, const char* name);
};
