/*
 * Fills one character record from the section that is current in a configuration file. Read goes
 * through the keys in a fixed order, because the model name supplies the default for the base
 * name, that one for the mouth name, and the head limits supply the comfortable limits. Angles are
 * given in degrees in the file and kept in radians. A key that is absent leaves a default, so an
 * empty section still yields a complete record.
 */
#include "app/actors/character_info.h"

#include "app/actors/time_blocks.h"
#include "engine/core/float_rect.h"
#include "engine/storage/config_file.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr int kTimeBlocks = 17;

void ReadAxes(const ConfigFile& file, const char* prefix, int (&axes)[3]) {
    const std::string p = prefix;
    axes[0] = file.GetInt(p + "MeshIndex", 0);
    axes[1] = file.GetInt(p + "GroupIndex", 0);
    axes[2] = file.GetInt(p + "PointIndex", 0);
}

// Four angles in degrees, kept in radians.
void ReadLimits(const ConfigFile& file, const char* key, const float (&defaultDegrees)[4],
                float (&out)[4]) {
    // The rectangle is only a carrier for four numbers, in the order left, up, right, down. It
    // starts with the defaults and is converted whatever FindFloatRect returns.
    GFloatRect degrees(defaultDegrees[0], defaultDegrees[1], defaultDegrees[2], defaultDegrees[3]);
    file.FindFloatRect(key, degrees);
    const float values[4] = {degrees.left, degrees.top, degrees.right, degrees.bottom};
    for (int i = 0; i < 4; ++i) {
        out[i] = values[i] * kDegToRad;
    }
}

} // namespace

void CharacterInfo::Read(const ConfigFile& file, const std::string& sectionName) {
    // A section "A" with only BaseName = B gives model name A, base name B and mouth name B.
    mModelName = file.GetString("ModelName", sectionName);
    mBaseName = file.GetString("BaseName", mModelName);
    mMouthName = file.GetString("MouthName", mBaseName);
    ReadAxes(file, "HipAxes", mHipAxes);
    ReadAxes(file, "LShoeAxes", mLShoeAxes);
    ReadAxes(file, "RShoeAxes", mRShoeAxes);
    mHeadMeshIndex = file.GetInt("HeadMeshIndex", -1);
    ReadLimits(file, "HeadFOV", {60.0f, 40.0f, 60.0f, 40.0f}, mHeadLimits);
    float comfortable[4];
    for (int i = 0; i < 4; ++i) {
        // Three quarters of the limits just read, turned back to degrees because ReadLimits
        // expects its defaults so. A head limit of 60 degrees gives 45, one of 40 gives 30.
        comfortable[i] = mHeadLimits[i] * kRadToDeg * 0.75f;
    }
    ReadLimits(file, "HeadComfortableFOV", comfortable, mHeadComfortableLimits);
    mWalkerHeight = file.GetFloat("WalkerHeight", 0.0f);
    mShoeThickness = file.GetFloat("ShoeThickness", 0.0f);
    mSoundMinDistance = file.GetFloat("SoundMinDistance", 1.0e9f);
    mSoundMaxDistance = file.GetFloat("SoundMaxDistance", 1.0e9f);
    mStartAnim = file.GetString("StartAnim", "");
    mContAnim = file.GetString("ContAnim", "");
    mStopAnim = file.GetString("StopAnim", "");
    mStartTurnRightAnim = file.GetString("StartTurnRightAnim", "");
    mStartTurnLeftAnim = file.GetString("StartTurnLeftAnim", "");
    mStartTurnRightFrame = file.GetInt("StartTurnRightFrame", 0);
    mBlinkMin = file.GetInt("BlinkMin", 0);
    mBlinkMore = file.GetInt("BlinkMore", 0);
    mBlinkMax = file.GetInt("BlinkMax", 0);
    mMouthCoordinate = file.GetPoint("MouthCoordinate", GPoint());
    mEyeCoordinate = file.GetPoint("EyeCoordinate", GPoint());
    mShoeType = file.GetString("ShoeType", "");
    // The other members are overwritten, but clothes are only added, so a repeated Read must drop
    // the old ones here.
    mClothes.clear();
    const std::string clothesDefault = file.GetString("ClothesDefault", "");
    if (!clothesDefault.empty()) {
        mClothes["default"] = clothesDefault;
    }
    // Blocks count from 1 to 17 inclusive. A block without a code is passed over, and an empty
    // value makes no entry.
    for (int block = 1; block <= kTimeBlocks; ++block) {
        const char* code = GetTimeBlockCode(block);
        if (code == nullptr || code[0] == '\0') {
            continue;
        }
        const std::string key = std::string("Clothes") + code;
        const std::string value = file.GetString(key, "");
        if (!value.empty()) {
            mClothes[key] = value;
        }
    }
}
