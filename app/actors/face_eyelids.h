#pragma once
// The eyelids of a composed face: they blink on their own at random intervals within the
// face's blink frequency, and on request. A blink is a short face animation.
#include "app/actors/face_layer.h"

#include <functional>
#include <string>

class GRandom;

class BlinkRequest : public Request {
public:
    explicit BlinkRequest(std::uint32_t animation) : Request(kBlink), mAnimation(animation) {}
    std::uint32_t mAnimation;
};

class FaceEyelids : public FaceLayer {
public:
    explicit FaceEyelids(GRandom& random);

    bool Attach(Actor* actor, const RefHolder<FaceInfo>& info) override;
    void ShowSprite(int part, const char* name, const GBlitFx* fx) override;
    void RestoreSprite(int part) override;
    void UpdateActive(int now) override;
    void Notify(int code) override;

    // Animation 0 picks one of the face's own at random; none to pick means no blink.
    void Blink(std::uint32_t animation, bool preloadOnly);
    void ResetBlinkTimer() { mNextBlink = 0; }
    int GetNextBlinkTime() const { return mNextBlink; }

    // Loads an animation by name (0 when there is none).
    std::function<std::uint32_t(const std::string& name)> mAnimationSource;

protected:
    void Start(const RequestRef& request) override;
    void Interrupt(const RequestRef& request, int urgency) override;
    void RaiseUrgency(const RequestRef& request, int oldUrgency, int newUrgency) override;

private:
    bool BlinkAllowed() const;

    GRandom& mRandom;
    std::uint32_t mDefaultSprite = 0;
    int mNextBlink = 0;
};
