#pragma once
// Per-face data from "faces.txt": the layout of a composed face texture, its eyes, forehead,
// eyelids and mouth.
#include "engine/core/float_point.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"
#include "engine/display/blit_fx.h"

#include <string>
#include <vector>

class ConfigFile;

struct FaceEyesInfo {
    std::string mLeftEyeName;
    std::string mRightEyeName;
    GPoint mLeftEyeOffset;
    GPoint mRightEyeOffset;
    GFloatPoint mLeftEyeBias;
    GFloatPoint mRightEyeBias;
    GFloatPoint mMaxLookDistance{2.0f, 2.0f};
    GPoint mJitterFrequency{1000, 4000}; // shortest, longest pause in ms
    GPoint mMaxJitterDistance{2, 2};
    GFloatPoint mFieldOfView;      // radians
    GFloatPoint mShortFieldOfView; // radians
    float mEyeSeparation = 2.5f;
    float mHeadRadius = 4.0f;
    GVector3 mHeadCenterOffset;
};

struct FaceForeheadInfo {
    std::string mName;
    GPoint mOffset; // (0, 0): no forehead layer
};

struct BlinkAnim {
    std::string mName;
    int mCumulativeWeight = 0;
};

struct FaceEyelidsInfo {
    // A weighted choice among the blink animations; random is a draw of 0..32767. Empty when
    // there are none.
    std::string PickBlinkAnim(int random) const;

    std::string mName;
    GPoint mOffset; // (0, 0): no eyelids layer
    GBlitFx mBlitFx;
    std::vector<BlinkAnim> mBlinkAnims;
    int mTotalWeight = 0;
    GPoint mBlinkFrequency{5000, 12000}; // shortest, longest pause in ms
};

struct FaceMouthInfo {
    GRect mRect;
};

struct FaceInfo {
    virtual ~FaceInfo() = default;

    // Reads the current section. Values the "default" section gives are inherited from
    // `inherited` when there is one. Values that would break the face's arithmetic (fields of
    // view of 0, eyes further apart than the head is wide, negative blink weights) are logged
    // and take their defaults.
    void Read(const ConfigFile& file, const FaceInfo* inherited, const std::string& baseName);

    std::string mFaceName;
    FaceEyesInfo mEyes;
    FaceForeheadInfo mForehead;
    FaceEyelidsInfo mEyelids;
    FaceMouthInfo mMouth;
};
