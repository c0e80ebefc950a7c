#pragma once
// The eyes of a composed face: two sub-pixel eye sprites that follow a look target in head
// space, make scripted glances and twitch a little at random. Glances and looks share a
// second channel, the gaze.
#include "app/actors/face_layer.h"
#include "engine/core/float_point.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GRandom;

// An eye sprite prepared as a grid of copies shifted by fractions of a pixel.
struct EyeSprite {
    std::uint32_t sprite = 0;
    int columns = 1;
    int rows = 1;
    GSize cell;
};

class GlanceRequest : public Request {
public:
    GlanceRequest(GFloatPoint left, GFloatPoint right, int duration)
        : Request(kGlance, duration), mLeft(left), mRight(right) {}
    GFloatPoint mLeft;
    GFloatPoint mRight;
    // A glance from one point to another: the second half, taken when the first ends.
    bool mHasNext = false;
    GFloatPoint mNextLeft;
    GFloatPoint mNextRight;
    int mNextDuration = 0;
};

class FaceEyes;

// Where the eyes look: a point given in head space each time it is asked (none: rest).
using HeadPointSource = std::function<bool(GVector3& headPoint)>;

class LookRequest : public Request {
public:
    LookRequest(FaceEyes& eyes, HeadPointSource target, GFloatPoint scale)
        : Request(kLook), mEyes(eyes), mTarget(std::move(target)), mScale(scale) {}
    int Update(int now) override;
    FaceEyes& mEyes;
    HeadPointSource mTarget;
    GFloatPoint mScale;
};

class FaceEyes : public FaceLayer {
public:
    explicit FaceEyes(GRandom& random);
    ~FaceEyes() override;

    bool Attach(Actor* actor, const RefHolder<FaceInfo>& info) override;
    bool IsActive() const override { return (mLeft.sprite != 0 || mRight.sprite != 0) && mInfo; }
    void ShowSprite(int part, const char* name, const GBlitFx* fx) override;
    void RestoreSprite(int part) override;
    // An eye's sprite is its sub-pixel grid (or the plain sprite of a name the eye table
    // lacks): preloading prepares it, a lock holds its sprite until the matching unlock.
    void PreloadSprite(const char* name) override;
    void LockSprite(const char* name) override;
    void UnlockSprite(const char* name) override;
    // Both channels, then the jitter.
    void UpdateActive(int now) override;

    // Points in percent of the largest look distance, -100..100.
    void GlanceAt(float xPercent, float yPercent, int duration, int priority,
                  const GNotification& notification);
    void Glance(GFloatPoint left, GFloatPoint right, int duration, int priority,
                const GNotification& notification);
    // From one point to another: two glances in a row, half the duration each. A waiter is
    // told when the second half ends (or the glance is dropped).
    void GlanceFromTo(GFloatPoint from, GFloatPoint to, int duration, int priority,
                      const GNotification& notification = GNotification());
    void Look(HeadPointSource target, bool shortField, int priority);
    void EndLook();
    // Whether the head-space point lies in the field (radians); the excess angles when not.
    bool IsInView(const GVector3& point, GFloatPoint field, GFloatPoint* excess) const;
    void SetJitterDisabled(bool disabled);
    void Jitter(bool atRest);
    // Sub-pixel steps added to both eyes.
    void SetJitter(GPoint jitter);

    // The eye sprites by name through the table of sub-pixel eyes (none: unchanged).
    void SetEyeSprites(const char* left, const char* right);
    // Sets prepared eye sprites directly.
    void SetEyeSprite(int part, const EyeSprite& sprite);
    void SetEyeOffsets(GFloatPoint left, GFloatPoint right, bool force);
    // Offsets for a head-space point; false when neither eye could turn that far.
    bool ComputeEyeOffsets(const GVector3& point, GFloatPoint scale, GFloatPoint& left,
                           GFloatPoint& right) const;

    RequestChannel& GetGaze();
    CompositeNode& GetEyeNode(int part) { return part == kFaceLeftEye ? *mLeftNode : *mRightNode; }
    GFloatPoint GetLeftOffset() const { return mLeftOffset; }
    GFloatPoint GetRightOffset() const { return mRightOffset; }
    GPoint GetJitter() const { return mJitter; }
    void ResetJitterTimer() { mNextJitter = 0; }
    int GetNextJitterTime() const { return mNextJitter; }

    // Looks up a sub-pixel eye sprite by name; answers an empty one when there is none.
    std::function<EyeSprite(const char* name)> mEyeSource;

private:
    class Gaze;
    friend class Gaze;
    friend class LookRequest;
    void PlaceEyes();
    void ComputeEyeAngles(const GVector3& t, float yaw[2], float pitch[2]) const;
    int RandomIn(GPoint range);

    GRandom& mRandom;
    // The eye sprites locked ahead of face events, by the names they were locked under.
    std::vector<std::pair<std::string, std::uint32_t>> mLockedSprites;
    std::unique_ptr<Gaze> mGaze;
    GVector3 mEyePos[2]; // left, right, in head space
    GFloatPoint mLeftOffset;
    GFloatPoint mRightOffset;
    GPoint mJitter;
    bool mJitterDisabled = false;
    int mNextJitter = 0;
    CompositeNode* mLeftNode = nullptr;
    CompositeNode* mRightNode = nullptr;
    EyeSprite mLeft;
    EyeSprite mRight;
};

// A draw in min..max from a generator of 0..32767, never past max.
int RandomInRange(GRandom& random, int min, int max);
