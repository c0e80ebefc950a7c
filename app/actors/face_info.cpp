/*
 * Fills a face record from one section of the face configuration and draws weighted blink
 * animations from it. Read starts from a blank record, takes each value from the section, and
 * falls back to the inherited face or a built-in value. Eye geometry that later arithmetic could
 * not use is logged and replaced, so a filled record holds usable fields of view. Angles are
 * degrees in the text and radians in the record. ReadBlinkAnims stores running weight totals,
 * which PickBlinkAnim then searches.
 */
#include "app/actors/face_info.h"

#include "app/actors/value_text.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/storage/config_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

// Only logs, and does nothing without an engine; putting the fallback in place is left to the
// caller.
void Warn(const ConfigFile& file, const char* key, const char* what) {
    if (Ventrix* engine = GetEngine()) {
        engine->Log("faces.txt [%s] \"%s\": %s; the default is used", file.GetSectionName().c_str(),
                    key, what);
    }
}

// A field of view the eye arithmetic can use: strictly between 0 and 180 degrees.
bool UsableFieldOfView(GFloatPoint degrees) {
    // A NaN fails every one of these comparisons, so it is refused as well.
    return degrees.x > 0.0f && degrees.x < 180.0f && degrees.y > 0.0f && degrees.y < 180.0f;
}

// The value is a flat list of names and weights: "a, 3, b, 1" becomes a with a running total of 3
// and b with 4, and mTotalWeight ends at 4.
void ReadBlinkAnims(const ConfigFile& file, FaceEyelidsInfo& eyelids) {
    eyelids.mBlinkAnims.clear();
    eyelids.mTotalWeight = 0;
    std::string value;
    // The list is not inherited: a section without the key has no blink animations, and
    // PickBlinkAnim answers an empty name.
    if (!file.FindString("Blink Anims", value)) {
        return;
    }
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        tokens.push_back(Trimmed(
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Steps by pairs, so a last name without a weight is ignored. An empty name or an unreadable
    // weight ends the list but keeps the pairs before it, while a weight out of range drops just
    // its own pair.
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
        int weight = 0;
        if (tokens[i].empty() || !ParseIntText(tokens[i + 1], weight)) {
            break;
        }
        // A negative weight would make earlier entries unreachable; a huge one overflow.
        if (weight < 0 || weight > 1000000) {
            Warn(file, "Blink Anims", "a weight out of range");
            continue;
        }
        // A weight of 0 repeats the previous total, so the search passes that entry by and it is
        // not picked.
        eyelids.mTotalWeight += weight;
        eyelids.mBlinkAnims.push_back({tokens[i], eyelids.mTotalWeight});
    }
}

} // namespace

std::string FaceEyelidsInfo::PickBlinkAnim(int random) const {
    // A draw of 0..32767 scaled onto 0..total-1: each animation owns as many of those values
    // as its weight, so weights 3 and 1 pick 3:1.
    if (mTotalWeight <= 0) {
        return "";
    }
    // Clamping keeps the threshold in 0..total-1 even for a draw outside the range, and 64 bits
    // hold the product. With weights 3 and 1, a draw of 24575 gives threshold 2 and the first
    // animation; 24576 gives 3 and the second.
    const long long draw = std::clamp(random, 0, 32767);
    const long long threshold = draw * mTotalWeight / 32768;
    for (const BlinkAnim& anim : mBlinkAnims) {
        if (anim.mCumulativeWeight > threshold) {
            return anim.mName;
        }
    }
    // Not reached while the last running total equals mTotalWeight, because the threshold stays
    // below it.
    return "";
}

// The record is reset before anything is read, so inherited must not point to this same object:
// its values would be gone before they could be used.
void FaceInfo::Read(const ConfigFile& file, const FaceInfo* inherited,
                    const std::string& baseName) {
    *this = FaceInfo();
    const FaceEyesInfo defaults;
    const FaceEyesInfo& from = inherited != nullptr ? inherited->mEyes : defaults;
    // The inherited field is kept in radians, but the text and the check below work in degrees, so
    // it is converted back first.
    const GFloatPoint defaultFov =
        inherited != nullptr
            ? GFloatPoint(from.mFieldOfView.x * kRadToDeg, from.mFieldOfView.y * kRadToDeg)
            : GFloatPoint(120.0f, 90.0f);

    mFaceName = file.GetString("Face Name", baseName + "_FACE");
    FaceEyesInfo& eyes = mEyes;
    eyes.mLeftEyeName = file.GetString("Left Eye Name", from.mLeftEyeName);
    eyes.mRightEyeName = file.GetString("Right Eye Name", from.mRightEyeName);
    // Offsets and biases start from zero for each face instead of being inherited.
    eyes.mLeftEyeOffset = file.GetPoint("Left Eye Offset", GPoint());
    eyes.mRightEyeOffset = file.GetPoint("Right Eye Offset", GPoint());
    eyes.mLeftEyeBias = file.GetFloatPoint("Left Eye Bias", GFloatPoint());
    eyes.mRightEyeBias = file.GetFloatPoint("Right Eye Bias", GFloatPoint());
    eyes.mMaxLookDistance = file.GetFloatPoint("Max Look Distance", from.mMaxLookDistance);
    eyes.mMaxJitterDistance = file.GetPoint("Max Jitter Distance", from.mMaxJitterDistance);

    GFloatPoint fov = file.GetFloatPoint("Eye Field Of View", defaultFov);
    if (!UsableFieldOfView(fov)) {
        Warn(file, "Eye Field Of View", "not between 0 and 180 degrees");
        // The inherited field must pass the same check before it is used as the replacement.
        fov = UsableFieldOfView(defaultFov) ? defaultFov : GFloatPoint(120.0f, 90.0f);
    }
    // Three quarters of this face's own field, not the inherited short one: 120 by 90 gives 90 by
    // 67.5. As fov is usable by now, so is this.
    const GFloatPoint defaultShort(fov.x * 0.75f, fov.y * 0.75f);
    GFloatPoint shortFov = file.GetFloatPoint("Eye Short Field Of View", defaultShort);
    if (!UsableFieldOfView(shortFov)) {
        Warn(file, "Eye Short Field Of View", "not between 0 and 180 degrees");
        shortFov = defaultShort;
    }
    eyes.mFieldOfView = {fov.x * kDegToRad, fov.y * kDegToRad};
    eyes.mShortFieldOfView = {shortFov.x * kDegToRad, shortFov.y * kDegToRad};

    eyes.mEyeSeparation = file.GetFloat("Eye Separation", from.mEyeSeparation);
    eyes.mHeadRadius = file.GetFloat("Head Radius", from.mHeadRadius);
    // The eyes' angles come from the separation over the head's diameter.
    const auto usableHead = [](float separation, float radius) {
        // A separation of at most twice the radius keeps its ratio to the diameter within 0..1;
        // the default 2.5 over 8 is 0.3125.
        return std::isfinite(separation) && std::isfinite(radius) && radius > 0.0f &&
               separation >= 0.0f && separation <= 2.0f * radius;
    };
    if (!usableHead(eyes.mEyeSeparation, eyes.mHeadRadius)) {
        Warn(file, "Eye Separation", "wider than the head or no head radius");
        const bool inheritedOk = usableHead(from.mEyeSeparation, from.mHeadRadius);
        // Both values are replaced together, since they are only valid as a pair: one new and one
        // old value could fail the check again.
        eyes.mEyeSeparation = inheritedOk ? from.mEyeSeparation : defaults.mEyeSeparation;
        eyes.mHeadRadius = inheritedOk ? from.mHeadRadius : defaults.mHeadRadius;
    }
    eyes.mHeadCenterOffset = file.GetVector("Head Center Offset", from.mHeadCenterOffset);
    eyes.mJitterFrequency = file.GetPoint("Jitter Frequency", from.mJitterFrequency);

    mForehead.mName = file.GetString("Forehead Name", baseName + "_FOREHEAD");
    mForehead.mOffset = file.GetPoint("Forehead Offset", GPoint());
    mEyelids.mName = file.GetString("Eyelids Name", baseName + "_EYELIDS");
    mEyelids.mOffset = file.GetPoint("Eyelids Offset", GPoint());
    GetBlitFx(file, mEyelids.mBlitFx, "Eyelids ");
    mEyelids.mBlinkFrequency =
        file.GetPoint("Blink Frequency", inherited != nullptr ? inherited->mEyelids.mBlinkFrequency
                                                              : GPoint(5000, 12000));
    ReadBlinkAnims(file, mEyelids);

    const GSize mouthSize = file.GetSize("Mouth Size", GSize());
    const GPoint mouthOffset = file.GetPoint("Mouth Offset", GPoint());
    // Adds in 64 bits and clamps, so that a huge offset plus size cannot overflow an int. The
    // rectangle wants edges, so offset 10 and width 30 give a right edge of 40.
    const auto edge = [](int from, int size) {
        const long long sum = static_cast<long long>(from) + size;
        return static_cast<int>(std::clamp<long long>(sum, -2147483647LL, 2147483647LL));
    };
    mMouth.mRect = GRect(mouthOffset.x, mouthOffset.y, edge(mouthOffset.x, mouthSize.cx),
                         edge(mouthOffset.y, mouthSize.cy));
}
